// layer-check: allow os in this file (it forks writers to test the lock across processes)
// The configuration file: location, loading through the cache, repairs,
// saving, and concurrent updates.
#include "core-lib/src/services/config_service/config_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "core-lib/src/services/config_service/media_folders.h"
#include "core/src/log.h"
#include "core/src/quote.h"
#include "engine_home.h"
#include "platform/src/credentials.h"

namespace tessaly::services::config_service {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

using testing::config_text;

class ConfigService : public ::testing::Test {
 protected:
  void SetUp() override { platform::set_key_file_for_testing(home_.path() / "key"); }
  void TearDown() override { platform::set_key_file_for_testing(std::nullopt); }

  // The store for the context as it is now, made on first use.
  ConfigStore& store() {
    if (!store_) store_.emplace(home_.env);
    return *store_;
  }
  // A vault with its configuration folder named by KW_CONFIG_DIR.
  fs::path use_vault() {
    vault_ = home_.path() / "Vault";
    home_.env.config_dir = vault_ / ".tallowin";
    return vault_ / ".tallowin" / "config.json";
  }

  testing::EngineHome home_;
  fs::path vault_;
  std::optional<ConfigStore> store_;
};

TEST_F(ConfigService, MissingFileInAVaultFolderDerivesTheVaultRoot) {
  fs::path file = use_vault();
  log::Capture capture;
  auto c = store().load();
  EXPECT_EQ(c.tessaly_path, vault_.string());
  EXPECT_TRUE(fs::is_directory(file.parent_path()));
  EXPECT_FALSE(fs::exists(file));  // nothing is written
  EXPECT_EQ(capture
                .find(spdlog::level::info,
                      "deriving vault root from KW_CONFIG_DIR: " + quoted_form(vault_))
                .size(),
            1u);
}

TEST_F(ConfigService, PathFollowsTheEditionFolderAndItsFallbacks) {
  const fs::path h = home_.path();
  // A plain folder: created with its parents, defaults unchanged.
  {
    Environment env = home_.env;
    env.config_dir = h / "a/b/conf";
    ConfigStore s(env);
    EXPECT_EQ(s.config_path(), h / "a/b/conf/config.json");
    EXPECT_TRUE(fs::is_directory(h / "a/b/conf"));
    EXPECT_EQ(s.load().tessaly_path, "");
  }
  // Another edition's folder that is gone, beside this edition's: follow the
  // rename, however the folder is spelt, and never create the old one.
  fs::create_directories(h / "V2/.tallowin");
  for (const std::string spelling :
       {".tessaly", ".tessaly/", ".tessaly//", ".tessaly/.", "x/../.tessaly/", "./.tessaly"}) {
    SCOPED_TRACE(spelling);
    Environment env = home_.env;
    env.config_dir = h / "V2" / spelling;
    ConfigStore s(env);
    log::Capture capture;
    EXPECT_EQ(s.config_path(), h / "V2/.tallowin/config.json");
    EXPECT_EQ(capture.find(spdlog::level::info, "which is gone; following").size(), 1u);
    EXPECT_FALSE(fs::exists(h / "V2/.tessaly"));
    EXPECT_EQ(s.load().tessaly_path, (h / "V2").string());
  }
  // Without KW_CONFIG_DIR: the edition's folder under the roaming folder.
  {
    ConfigStore s(home_.env);
    EXPECT_EQ(s.config_path(), h / ".config/Tallowin/config.json");
    Environment env = home_.env;
    env.roaming_app_data.reset();
    try {
      ConfigStore(env).config_path();
      FAIL();
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "Could not determine config directory");
    }
  }
}

// A Linux path need not be UTF-8: the folder is used byte for byte.
TEST_F(ConfigService, AConfigFolderThatIsNotUtf8IsUsedAsGiven) {
  const fs::path vault = home_.path() / "caf\xe9";  // Latin-1
  home_.env.config_dir = vault / ".tallowin";
  EXPECT_EQ(store().config_path(), vault / ".tallowin/config.json");
  EXPECT_TRUE(fs::is_directory(vault / ".tallowin"));
  EXPECT_EQ(store().load().tessaly_path, vault.native());
  // config.json is UTF-8 text: a vault root whose name is not cannot be
  // written into it, and saving says so instead of writing a file that the
  // next load would refuse.
  auto c = store().load();
  c.journal_path = "kept";
  try {
    store().save(c);
    ADD_FAILURE() << "saved a vault root that is not UTF-8";
  } catch (const Error& e) {
    EXPECT_THAT(e.chain(),
                ::testing::StartsWith(
                    "Failed to serialize config: cannot write a text that is not valid UTF-8"));
  }
  EXPECT_FALSE(fs::exists(vault / ".tallowin/config.json"));
  EXPECT_FALSE(fs::exists(home_.path() / ".config/Tallowin/config.json"));
}

TEST_F(ConfigService, CacheHandsOutCopiesAndSeesOutsideChanges) {
  fs::path file = use_vault();
  write_file(file, config_text(R"("journal_path": "one")"));
  auto a = store().load();
  EXPECT_EQ(a.journal_path, "one");
  a.journal_path = "changed in my copy";
  EXPECT_EQ(store().load().journal_path, "one");

  // Another writer replaces the file (a new file, as every atomic write does).
  write_file(file.string() + ".new", config_text(R"("journal_path": "two")"));
  fs::rename(file.string() + ".new", file);
  EXPECT_EQ(store().load().journal_path, "two");

  // Deleted while running: the cached record stays.
  fs::remove(file);
  EXPECT_EQ(store().load().journal_path, "two");
}

// Two stores on two folders share a process without sharing a cache.
TEST_F(ConfigService, EachStoreKeepsItsOwnFileAndCache) {
  Environment first_env = home_.env, second_env = home_.env;
  first_env.config_dir = home_.path() / "one";
  second_env.config_dir = home_.path() / "two";
  ConfigStore first(first_env), second(second_env);
  auto c = first.load();
  c.journal_path = "first";
  first.save(c);
  EXPECT_EQ(second.load().journal_path, "");
  EXPECT_EQ(first.load().journal_path, "first");
}

TEST_F(ConfigService, ParseErrorsFailEveryLoadAndLeaveTheFile) {
  fs::path file = use_vault();
  write_file(file, config_text());
  store().load();
  write_file(file.string() + ".new", "{\"onboarding_complete\": true,}");
  fs::rename(file.string() + ".new", file);
  for (int i = 0; i < 2; ++i) {
    try {
      store().load();
      FAIL();
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "Failed to parse config file");
      EXPECT_EQ(e.chain(), "Failed to parse config file: trailing comma at line 1 column 30");
    }
  }
  EXPECT_EQ(read_file(file), "{\"onboarding_complete\": true,}");
  write_file(file, std::string("{\"x\": \"\xff\"}"));
  try {
    store().invalidate();
    store().load();
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Failed to read config file");
  }
}

TEST_F(ConfigService, RepairsApplyInOrderAndArePersisted) {
  struct Row {
    std::string more;
    ClaudeBackend backend;
    std::string model;
    std::string vlm;
    std::string log;
  };
  const Row rows[] = {
      {R"("use_local_claude": true, "claude_ollama_model": "gpt-oss:120b-cloud")",
       ClaudeBackend::OllamaCloud, "gpt-oss:120b-cloud", "openbmb/minicpm-v4.5",
       "claude_backend=OllamaCloud"},
      {R"("use_local_claude": true, "claude_ollama_model": "qwen3:4b")", ClaudeBackend::OllamaLocal,
       "qwen3:4b", "openbmb/minicpm-v4.5", "claude_backend=OllamaLocal"},
      {R"("use_local_claude": true, "claude_ollama_model": "")", ClaudeBackend::OllamaLocal, "",
       "openbmb/minicpm-v4.5", "claude_backend=OllamaLocal"},
      {R"("claude_backend": "ollama_local", "claude_ollama_model": "gpt-oss:120b-cloud")",
       ClaudeBackend::OllamaLocal, "", "openbmb/minicpm-v4.5", "which runs on Ollama's cloud"},
      {R"("claude_backend": "ollama_local", "claude_ollama_model": "x:cloud\u00a0")",
       ClaudeBackend::OllamaLocal, "", "openbmb/minicpm-v4.5", "which runs on Ollama's cloud"},
      {R"("vlm_model": "openbmb/minicpm-o4.5:latest")", ClaudeBackend::Anthropic,
       "gpt-oss:120b-cloud", "openbmb/minicpm-v4.5", "Rolling back vlm_model"},
      {R"("vlm_model": "OpenBMB/minicpm-o4.5")", ClaudeBackend::Anthropic, "gpt-oss:120b-cloud",
       "OpenBMB/minicpm-o4.5", ""},
  };
  fs::path file = use_vault();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.more);
    store().invalidate();
    write_file(file, config_text(row.more));
    log::Capture capture;
    auto c = store().load();
    EXPECT_EQ(c.claude_backend, row.backend);
    EXPECT_FALSE(c.use_local_claude);
    EXPECT_EQ(c.claude_ollama_model, row.model);
    EXPECT_EQ(c.vlm_model, row.vlm);
    std::string text = read_file(file);
    if (row.log.empty()) {
      EXPECT_EQ(text, config_text(row.more));  // nothing to repair, nothing written
    } else {
      EXPECT_FALSE(capture.find(spdlog::level::info, row.log).empty() &&
                   capture.find(spdlog::level::err, row.log).empty());
      EXPECT_EQ(text.find("use_local_claude"), std::string::npos);
      // The repaired file reads back the same.
      store().invalidate();
      EXPECT_EQ(store().load().claude_ollama_model, row.model);
    }
  }
}

// The cloud-model repair names the machine it runs on, not a fixed family.
TEST_F(ConfigService, TheCloudModelRepairNamesThisMachinesProcessorFamily) {
  struct Row {
    const char* machine;
    const char* named;
  };
  fs::path file = use_vault();
  for (const Row& r : {Row{"aarch64", "GB, AppleSilicon)"}, Row{"x86_64", "GB, Intel)"},
                       Row{"riscv64", "GB, riscv64)"}, Row{"", "GB, unknown processor)"}}) {
    SCOPED_TRACE(r.machine);
    Environment env = home_.env;
    env.machine = r.machine;
    ConfigStore s(env);
    write_file(
        file, config_text(R"("claude_backend": "ollama_local", "claude_ollama_model": "x:cloud")"));
    log::Capture capture;
    EXPECT_EQ(s.load().claude_ollama_model, "");
    EXPECT_EQ(capture.find(spdlog::level::err, r.named).size(), 1u);
  }
}

TEST_F(ConfigService, SaveIsSeenByTheNextLoadEvenWithinOneTick) {
  use_vault();
  auto c = store().load();
  c.journal_path = "first";
  store().save(c);
  c.journal_path = "second";
  store().save(c);
  EXPECT_EQ(store().load().journal_path, "second");
  store().invalidate();
  EXPECT_EQ(store().load().journal_path, "second");
}

// An update that finds no file, while a file needing repairs appears at
// that moment, reads and repairs that file under the locks it holds: it
// must not take them a second time to persist the repairs.
TEST_F(ConfigService, AFileAppearingDuringAnUpdateIsRepairedWithoutLockingTwice) {
  fs::path file = use_vault();
  ASSERT_FALSE(fs::exists(file));
  store().set_before_update_read_for_testing([&] {
    write_file(file, config_text(R"("use_local_claude": true, "claude_ollama_model": "q:4b")"));
  });
  std::promise<AppConfig> done;
  auto result = done.get_future();
  // On a thread of its own, so a deadlock fails the case instead of hanging it.
  std::thread([&store = store(), &done] {
    try {
      done.set_value(store.update([](AppConfig& c) { c.journal_path = "changed"; }));
    } catch (...) {
      done.set_exception(std::current_exception());
    }
  }).detach();
  if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "the update locked itself out";
    std::_Exit(1);  // the thread cannot be joined
  }
  AppConfig c = result.get();
  EXPECT_EQ(c.journal_path, "changed");
  EXPECT_EQ(c.claude_backend, ClaudeBackend::OllamaLocal);
  EXPECT_EQ(c.claude_ollama_model, "q:4b");
  store().set_before_update_read_for_testing(nullptr);
  store().invalidate();
  c = store().load();
  EXPECT_EQ(c.journal_path, "changed");
  EXPECT_EQ(c.claude_backend, ClaudeBackend::OllamaLocal);
  EXPECT_EQ(read_file(file).find("use_local_claude"), std::string::npos);
}

TEST_F(ConfigService, ConcurrentUpdatesFromThreadsLoseNothing) {
  use_vault();
  constexpr int kThreads = 8, kEach = 10;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &s = store()] {
      for (int i = 0; i < kEach; ++i) {
        s.update([&](AppConfig& c) {
          c.completed_migrations.push_back("t" + std::to_string(t) + "-" + std::to_string(i));
        });
      }
    });
  }
  for (auto& th : threads) th.join();
  store().invalidate();
  EXPECT_EQ(store().load().completed_migrations.size(), static_cast<size_t>(kThreads * kEach));
}

TEST_F(ConfigService, ConcurrentUpdatesFromProcessesLoseNothing) {
  fs::path file = use_vault();
  store().save(store().load());
  constexpr int kProcesses = 4, kEach = 15;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int code = 0;
      try {
        for (int i = 0; i < kEach; ++i) {
          store().update([&](AppConfig& c) {
            c.completed_migrations.push_back("p" + std::to_string(p) + "-" + std::to_string(i));
          });
        }
      } catch (...) {
        code = 1;
      }
      ::_exit(code);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  store().invalidate();
  EXPECT_EQ(store().load().completed_migrations.size(), static_cast<size_t>(kProcesses * kEach));
}

TEST_F(ConfigService, LoadingAccessorsNeverFail) {
  fs::path file = use_vault();
  write_file(file, "not json");
  EXPECT_EQ(configured_agent_engine(store()), models::config::AgentHarnessKind::Claude);
  EXPECT_FALSE(active_identity_id(store()));
  EXPECT_FALSE(active_identity_demo_root(store()));
  EXPECT_EQ(load_or_defaults(store()).tessaly_path, "");
  write_file(file, config_text(R"("agent_harness": "codex", "active_identity_id": "ghost")"));
  store().invalidate();
  EXPECT_EQ(configured_agent_engine(store()), models::config::AgentHarnessKind::Codex);
  EXPECT_EQ(active_identity_id(store()), "ghost");
  EXPECT_FALSE(active_identity_demo_root(store()));
}

TEST_F(ConfigService, MediaFoldersComeFromTheChoiceOrTheContextsHome) {
  const fs::path pictures = home_.path() / "Pictures";
  fs::create_directories(pictures / "Camera Roll");
  fs::create_directories(pictures / "Screenshots");
  fs::create_directories(home_.path() / "Documents/Sound recordings");
  fs::path file = use_vault();
  EXPECT_EQ(current_media_folders(store()),
            (std::vector<std::string>{(home_.path() / "Documents/Sound recordings").string(),
                                      (pictures / "Camera Roll").string(),
                                      (pictures / "Screenshots").string()}));
  write_file(file, config_text(R"("media_folders": ["/b", "/a", "/b"])"));
  EXPECT_EQ(current_media_folders(store()), (std::vector<std::string>{"/a", "/b"}));
  EXPECT_TRUE(effective_media_folders(std::nullopt, std::nullopt).empty());
}

TEST(ModelNames, CloudAndCustomModels) {
  struct Row {
    const char* model;
    bool cloud;
  };
  for (auto [model, cloud] :
       {Row{"gpt-oss:120b-cloud", true}, Row{" GPT-OSS:120B-CLOUD ", true}, Row{"x:cloud", true},
        Row{"x:cloud-big", true}, Row{"x:a-cloud-b", true}, Row{"qwen3:4b", false},
        Row{"cloud", false}, Row{"x:clouds", false}, Row{"x:a:cloud", false},
        // Unicode white space around a pasted name.
        Row{"\u00a0gpt-oss:120b-cloud\u00a0", true}, Row{"x:cloud\u3000", true},
        Row{"\ufeffx:cloud\u2009", true}, Row{"x:cloud\u200b", false}}) {
    EXPECT_EQ(is_cloud_model(model), cloud) << model;
  }
  EXPECT_FALSE(is_custom_vlm_model("openbmb/minicpm-v4.5:latest:latest"));
  EXPECT_FALSE(is_custom_vlm_model("OpenBMB/MiniCPM-o4.5"));
  EXPECT_TRUE(is_custom_vlm_model("openbmb/minicpm-v4.5:LATEST"));
  EXPECT_TRUE(is_custom_vlm_model(""));
  EXPECT_EQ(claude_backend_from_legacy(false, "x:cloud"), ClaudeBackend::Anthropic);
}

TEST(HostArch, FromTheMachineName) {
  using models::config::HostArch;
  const std::pair<const char*, std::optional<HostArch>> rows[] = {
      {"x86_64", HostArch::Intel},         {"i686", HostArch::Intel},
      {"aarch64", HostArch::AppleSilicon}, {"arm64", HostArch::AppleSilicon},
      {"riscv64", std::nullopt},           {"", std::nullopt},
  };
  for (const auto& [machine, arch] : rows)
    EXPECT_EQ(host_arch_of_machine(machine), arch) << machine;
}

}  // namespace
}  // namespace tessaly::services::config_service
