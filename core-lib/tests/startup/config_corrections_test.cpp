// The start-up corrections of config.json: what each changes, logs and
// records, on real files.
#include "core-lib/src/startup/config_corrections.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/src/log.h"
#include "engine_home.h"
#include "platform/src/credentials.h"
#include "platform/src/fault_injection.h"

namespace tessaly::startup {
namespace {

namespace fs = std::filesystem;
using models::config::AppConfig;
using models::config::AppFeatures;
using models::config::ClaudeBackend;
using models::config::HostArch;
using models::config::VlmBackend;
using services::config_service::ConfigStore;
using testing::read_file;
using testing::write_file;
using Lines = std::vector<std::pair<spdlog::level::level_enum, std::string>>;

using testing::config_text;

class ConfigCorrections : public ::testing::Test {
 protected:
  void SetUp() override { platform::set_key_file_for_testing(home_.path() / "key"); }
  void TearDown() override { platform::set_key_file_for_testing(std::nullopt); }

  ConfigStore& store() {
    if (!store_) store_.emplace(home_.env);
    return *store_;
  }
  void write_config(const std::string& more) {
    write_file(store().config_path(), config_text(more));
    store().invalidate();
  }
  std::string file() { return read_file(store().config_path()); }
  nlohmann::json saved() { return nlohmann::json::parse(file()); }
  // What the corrections logged since the last mark, in order.
  Lines logged() const {
    Lines out;
    const auto lines = capture_.lines();
    for (auto i = mark_; i < lines.size(); ++i)
      if (lines[i].target == "tessaly::startup") out.emplace_back(lines[i].level, lines[i].message);
    return out;
  }
  void mark() { mark_ = capture_.lines().size(); }

  testing::EngineHome home_;
  std::optional<ConfigStore> store_;
  log::Capture capture_;
  std::size_t mark_ = 0;
};

constexpr auto kInfo = spdlog::level::info;
constexpr auto kWarn = spdlog::level::warn;

TEST_F(ConfigCorrections, ReseedSeedsAFileThatNeverNamedABackend) {
  write_config(R"("vlm_model": "openbmb/minicpm-v4.5", "claude_swiftlm_model": "mine/agent")");
  vlm_backend_reseed(store(), 16, HostArch::AppleSilicon);
  const auto pick = models::config::default_model_matrix(16, HostArch::AppleSilicon);
  const auto j = saved();
  EXPECT_EQ(j["vlm_model"], pick.vlm_model);
  EXPECT_EQ(j["vlm_backend"], "swiftlm");
  EXPECT_EQ(j["claude_swiftlm_model"], "mine/agent");  // an agent model already set stays
  EXPECT_EQ(j["completed_migrations"], nlohmann::json({"v0.11_vlm_backend_reseed"}));
  EXPECT_EQ(logged(), (Lines{{kInfo,
                              "vlm_backend_reseed: seeding from defaults (ram_gb=16, "
                              "arch=AppleSilicon) — backend=Swiftlm, model=" +
                                  pick.vlm_model}}));
}

TEST_F(ConfigCorrections, ReseedFillsAnEmptyAgentModelAndSeedsWithoutAFile) {
  vlm_backend_reseed(store(), 16, HostArch::AppleSilicon);
  const auto pick = models::config::default_model_matrix(16, HostArch::AppleSilicon);
  EXPECT_EQ(saved()["claude_swiftlm_model"], pick.claude_swiftlm_model);
  EXPECT_EQ(saved()["vlm_model"], pick.vlm_model);
}

TEST_F(ConfigCorrections, ReseedRepairsAndFlips) {
  const std::string intel_pick = models::config::default_model_matrix(8, HostArch::Intel).vlm_model;
  struct Row {
    std::string backend, model;
    std::string new_backend, new_model;
    Lines lines;
  };
  const Row rows[] = {
      {"swiftlm",
       "openbmb/MiniCPM-V4.5:latest",
       "ollama",
       "openbmb/MiniCPM-V4.5:latest",
       {{kWarn,
         "vlm_backend_reseed: 'openbmb/MiniCPM-V4.5:latest' is ollama-only (SwiftLM would hit a "
         "Hugging Face auth wall loading it) — flipping backend to Ollama, keeping the model"}}},
      {"swiftlm",
       "moondream:1.8b",
       "ollama",
       "moondream:1.8b",
       {{kWarn,
         "vlm_backend_reseed: repairing Swiftlm backend with ollama-shaped model — setting "
         "backend=Ollama, model=moondream:1.8b"}}},
      {"ollama",
       "mlx-community/gemma-4-e2b-it-4bit",
       "ollama",
       intel_pick,
       {{kWarn,
         "vlm_backend_reseed: repairing Ollama backend with HF-shaped model — setting "
         "backend=Ollama, model=" +
             intel_pick}}},
      {"ollama",
       "openbmb/minicpm-v4.5",
       "ollama",
       "openbmb/minicpm-v4.5",
       {{kInfo,
         "vlm_backend_reseed: config already consistent (backend=Ollama, "
         "model=openbmb/minicpm-v4.5), nothing to do"}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.model);
    testing::EngineHome home;
    ConfigStore store(home.env);
    write_file(store.config_path(), config_text(R"("vlm_backend" : ")" + r.backend +
                                                R"(", "vlm_model": ")" + r.model + "\""));
    mark();
    vlm_backend_reseed(store, 8, HostArch::Intel);
    const auto j = nlohmann::json::parse(read_file(store.config_path()));
    EXPECT_EQ(j["vlm_backend"], r.new_backend);
    EXPECT_EQ(j["vlm_model"], r.new_model);
    EXPECT_EQ(j["completed_migrations"], nlohmann::json({"v0.11_vlm_backend_reseed"}));
    EXPECT_EQ(logged(), r.lines);
  }
}

TEST_F(ConfigCorrections, OneShotCorrectionsRecordTheirMarkerAndRunOnce) {
  write_config(
      R"("vlm_backend": "ollama", "vlm_model": "qwen3-vl:2b", "cpu_only_transcription": false)");
  vlm_backend_reseed(store(), 8, HostArch::Intel);
  windows_gpu_transcription(store());
  EXPECT_EQ(saved()["completed_migrations"],
            nlohmann::json({"v0.11_vlm_backend_reseed", "v0.2.0_windows_gpu_transcription"}));
  const std::string before = file();
  mark();
  // Even with the file changed behind their back, they only load and stop.
  write_config(R"("vlm_backend": "swiftlm", "vlm_model": "moondream:1.8b",
      "cpu_only_transcription": true, "completed_migrations": ["v0.11_vlm_backend_reseed",
      "v0.2.0_windows_gpu_transcription"])");
  const std::string changed = file();
  vlm_backend_reseed(store(), 8, HostArch::Intel);
  windows_gpu_transcription(store());
  EXPECT_EQ(file(), changed);
  EXPECT_EQ(logged(), Lines{});
}

TEST_F(ConfigCorrections, GpuTranscriptionClearsTheOldCpuOnlyDefault) {
  write_config(R"("cpu_only_transcription": true)");
  windows_gpu_transcription(store());
  EXPECT_EQ(saved()["cpu_only_transcription"], false);
  EXPECT_EQ(saved()["completed_migrations"], nlohmann::json({"v0.2.0_windows_gpu_transcription"}));
  EXPECT_EQ(logged(), (Lines{{kInfo,
                              "windows_gpu_transcription: clearing the stored "
                              "cpu_only_transcription (the old x86_64 default); transcription "
                              "will try the GPU (Vulkan) first"}}));
}

TEST_F(ConfigCorrections, FailuresKeepTheFileAndTheMarkerUnsaved) {
  write_file(store().config_path(), "{ not json");
  for (auto [run, context] : std::initializer_list<std::pair<std::function<void()>, std::string>>{
           {[&] { vlm_backend_reseed(store(), 8, HostArch::Intel); },
            "vlm_backend_reseed: load config"},
           {[&] { windows_gpu_transcription(store()); }, "windows_gpu_transcription: load config"},
           {[&] { local_ai_correction(store()); }, "local_ai_only_in_kw: load config"},
           {[&] { local_ai_correction(store(), *edition::find("tessaly")); },
            "photo reading: load config"},
       }) {
    SCOPED_TRACE(context);
    try {
      run();
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.messages().front(), context);
    }
    EXPECT_EQ(file(), "{ not json");
  }

  write_config(R"("cpu_only_transcription": true, "claude_backend": "ollama_cloud")");
  const std::string before = file();
  platform::faults::ClearOnExit disarm;
  for (auto [run, context] : std::initializer_list<std::pair<std::function<void()>, std::string>>{
           {[&] { vlm_backend_reseed(store(), 8, HostArch::Intel); },
            "vlm_backend_reseed: save config"},
           {[&] { windows_gpu_transcription(store()); }, "windows_gpu_transcription: save config"},
           {[&] { local_ai_correction(store()); }, "local_ai_only_in_kw: save config"},
       }) {
    SCOPED_TRACE(context);
    platform::faults::fail_next("rename", ENOSPC);
    try {
      run();
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.messages().front(), context);
    }
    EXPECT_EQ(file(), before);
  }
}

TEST_F(ConfigCorrections, RunLogsEachFailureAndGoesOn) {
  write_file(store().config_path(), "{ not json");
  std::ostringstream err;
  run_config_corrections(store(), err);
  const std::string printed = err.str();
  EXPECT_TRUE(printed.starts_with(
      "warning: vlm_backend_reseed migration failed (vlm_backend_reseed: load config: "))
      << printed;
  EXPECT_TRUE(printed.ends_with(")\n"));
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
  const auto lines = logged();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].second.starts_with("v0.11_vlm_backend_reseed migration failed: "));
  EXPECT_TRUE(lines[1].second.starts_with("windows_gpu_transcription migration failed: "));
  EXPECT_TRUE(lines[2].second.starts_with("local_ai_only_in_kw correction failed: "));
  for (const auto& l : lines) EXPECT_EQ(l.first, kWarn);
}

TEST_F(ConfigCorrections, WithoutLocalAiTheAgentAndCaptionsMoveBack) {
  ASSERT_FALSE(ships_local_ai(edition::current()));
  for (auto backend : {"ollama_local", "ollama_cloud", "swiftlm_local"}) {
    SCOPED_TRACE(backend);
    write_config(std::string(R"("claude_backend": ")") + backend +
                 R"(", "features": {"capture_photos": true, "caption_photos": true})");
    mark();
    local_ai_correction(store());
    const auto j = saved();
    EXPECT_EQ(j["claude_backend"], "anthropic");
    EXPECT_EQ(j["features"]["caption_photos"], false);
    EXPECT_EQ(j["features"]["capture_photos"], true);
    const auto lines = logged();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].second.substr(0, 34), "local_ai_only_in_kw: claude_backen");
    EXPECT_EQ(lines[1],
              std::make_pair(kInfo, std::string("local_ai_only_in_kw: caption_photos was on, but "
                                                "this app has no vision runtime; turning it off "
                                                "(photos are still read with Apple Vision OCR)")));
  }
  EXPECT_EQ(logged()[0].second,
            "local_ai_only_in_kw: claude_backend SwiftlmLocal needs Ollama/SwiftLM, which this app "
            "does not ship; moving it back to Claude (Anthropic)");
}

TEST_F(ConfigCorrections, WithoutLocalAiFeaturesNotStoredStayUnstoredAndNothingIsSaved) {
  write_config(R"("claude_backend": "anthropic")");
  const std::string before = file();
  local_ai_correction(store());
  EXPECT_EQ(file(), before);  // nothing changed: not even rewritten
  EXPECT_EQ(logged(), Lines{});
}

TEST_F(ConfigCorrections, PhotoReadingTurnsPhotosOnWhereFoldersAreRead) {
  const auto& tessaly = *edition::find("tessaly");
  ASSERT_TRUE(ships_local_ai(tessaly));
  write_config(R"("media_folders": ["/photos"], "vlm_model": "moondream:1.8b",
      "features": {"capture_photos": false, "caption_photos": false, "claude_code": true})");
  local_ai_correction(store(), tessaly);
  const auto j = saved();
  const AppFeatures expected = [&] {
    AppConfig c = store().load();
    return *c.features;
  }();
  EXPECT_TRUE(expected.capture_photos);
  EXPECT_TRUE(expected.caption_photos);
  EXPECT_EQ(j["vlm_model_pull_consent"], true);
  EXPECT_EQ(
      logged(),
      (Lines{
          {kInfo, "photo reading: this PC's photo folders are read; turning capture_photos on"},
          {kInfo, "photo reading: photos are a source but caption_photos was off; turning it on"},
          {kInfo,
           "photo reading: allowing the first download of the photo model "
           "'moondream:1.8b' (vlm_model_pull_consent)"}}));

  // Second start: all in place, nothing to do.
  const std::string before = file();
  mark();
  local_ai_correction(store(), tessaly);
  EXPECT_EQ(file(), before);
  EXPECT_EQ(logged(), Lines{});
}

TEST_F(ConfigCorrections, PhotoReadingWithoutFoldersLeavesPhotosOff) {
  write_config(R"("media_folders": [], "features": {"capture_photos": false})");
  const std::string before = file();
  local_ai_correction(store(), *edition::find("tessaly"));
  EXPECT_EQ(file(), before);
  EXPECT_EQ(logged(), Lines{});
}

TEST(ShipsLocalAi, OnlyTheEditionWithTheRuntime) {
  for (const auto& e : edition::all()) EXPECT_EQ(ships_local_ai(e), e.id == "tessaly") << e.id;
}

}  // namespace
}  // namespace tessaly::startup
