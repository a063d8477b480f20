// The configuration file: location, loading through the cache, repairs,
// saving, and concurrent updates.
#include "core-lib/src/services/config_service/config_service.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "core/src/log.h"
#include "core/src/quote.h"
#include "platform/src/credentials.h"
#include "test_support.h"

namespace tessaly::services::config_service {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

constexpr const char* kMinimal =
    R"({"onboarding_complete": false, "onboarding_step": 0, "selected_assets": [], )"
    R"("photos_permission_granted": false, "full_disk_access_granted": false)";

std::string config_text(const std::string& more = "") {
  return std::string(kMinimal) + (more.empty() ? "" : ", " + more) + "}";
}

class ConfigService : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::set_key_file_for_testing(home_.path() / "key");
    invalidate_config_cache();
  }
  void TearDown() override {
    invalidate_config_cache();
    platform::set_key_file_for_testing(std::nullopt);
  }
  // A vault with its configuration folder named by KW_CONFIG_DIR.
  fs::path use_vault() {
    vault_ = home_.path() / "Vault";
    kw_.emplace("KW_CONFIG_DIR", (vault_ / ".tallowin").string());
    return vault_ / ".tallowin" / "config.json";
  }

  testing::FakeHome home_;
  fs::path vault_;
  std::optional<testing::ScopedEnv> kw_;
};

TEST_F(ConfigService, MissingFileInAVaultFolderDerivesTheVaultRoot) {
  fs::path file = use_vault();
  log::Capture capture;
  auto c = load_config();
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
  // A plain folder: created with its parents, defaults unchanged.
  {
    testing::ScopedEnv kw("KW_CONFIG_DIR", (home_.path() / "a/b/conf").string());
    EXPECT_EQ(config_path(), home_.path() / "a/b/conf/config.json");
    EXPECT_TRUE(fs::is_directory(home_.path() / "a/b/conf"));
    EXPECT_EQ(load_config().tessaly_path, "");
    invalidate_config_cache();
  }
  // Another edition's folder that is gone, beside this edition's: follow the rename.
  {
    fs::create_directories(home_.path() / "V2/.tallowin");
    testing::ScopedEnv kw("KW_CONFIG_DIR", (home_.path() / "V2/.tessaly").string());
    log::Capture capture;
    EXPECT_EQ(config_path(), home_.path() / "V2/.tallowin/config.json");
    EXPECT_EQ(capture.find(spdlog::level::info, "which is gone; following").size(), 1u);
    EXPECT_FALSE(fs::exists(home_.path() / "V2/.tessaly"));
  }
  // No KW_CONFIG_DIR: the legacy file in the profile folder, until the
  // application folder has one.
  {
    testing::ScopedEnv profile("USERPROFILE", home_.path().string());
    fs::path legacy = home_.path() / "Tallowin/.tallowin/config.json";
    write_file(legacy, config_text());
    EXPECT_EQ(config_path(), legacy);
    EXPECT_FALSE(fs::exists(home_.path() / ".config/Tallowin"));
    write_file(home_.path() / ".config/Tallowin/config.json", config_text());
    EXPECT_EQ(config_path(), home_.path() / ".config/Tallowin/config.json");
  }
}

TEST_F(ConfigService, CacheHandsOutCopiesAndSeesOutsideChanges) {
  fs::path file = use_vault();
  write_file(file, config_text(R"("journal_path": "one")"));
  auto a = load_config();
  EXPECT_EQ(a.journal_path, "one");
  a.journal_path = "changed in my copy";
  EXPECT_EQ(load_config().journal_path, "one");

  // Another writer replaces the file (a new file, as every atomic write does).
  write_file(file.string() + ".new", config_text(R"("journal_path": "two")"));
  fs::rename(file.string() + ".new", file);
  EXPECT_EQ(load_config().journal_path, "two");

  // Deleted while running: the cached record stays.
  fs::remove(file);
  EXPECT_EQ(load_config().journal_path, "two");
}

TEST_F(ConfigService, ParseErrorsFailEveryLoadAndLeaveTheFile) {
  fs::path file = use_vault();
  write_file(file, config_text());
  load_config();
  write_file(file.string() + ".new", "{\"onboarding_complete\": true,}");
  fs::rename(file.string() + ".new", file);
  for (int i = 0; i < 2; ++i) {
    try {
      load_config();
      FAIL();
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "Failed to parse config file");
      EXPECT_EQ(e.chain(), "Failed to parse config file: trailing comma at line 1 column 30");
    }
  }
  EXPECT_EQ(read_file(file), "{\"onboarding_complete\": true,}");
  write_file(file, std::string("{\"x\": \"\xff\"}"));
  try {
    invalidate_config_cache();
    load_config();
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
      {R"("vlm_model": "openbmb/minicpm-o4.5:latest")", ClaudeBackend::Anthropic,
       "gpt-oss:120b-cloud", "openbmb/minicpm-v4.5", "Rolling back vlm_model"},
      {R"("vlm_model": "OpenBMB/minicpm-o4.5")", ClaudeBackend::Anthropic, "gpt-oss:120b-cloud",
       "OpenBMB/minicpm-o4.5", ""},
  };
  fs::path file = use_vault();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.more);
    invalidate_config_cache();
    write_file(file, config_text(row.more));
    log::Capture capture;
    auto c = load_config();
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
      invalidate_config_cache();
      EXPECT_EQ(load_config().claude_ollama_model, row.model);
    }
  }
}

TEST_F(ConfigService, SaveIsSeenByTheNextLoadEvenWithinOneTick) {
  use_vault();
  auto c = load_config();
  c.journal_path = "first";
  save_config(c);
  c.journal_path = "second";
  save_config(c);
  EXPECT_EQ(load_config().journal_path, "second");
  invalidate_config_cache();
  EXPECT_EQ(load_config().journal_path, "second");
}

TEST_F(ConfigService, ConcurrentUpdatesFromThreadsLoseNothing) {
  use_vault();
  constexpr int kThreads = 8, kEach = 10;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) {
        update_config([&](AppConfig& c) {
          c.completed_migrations.push_back("t" + std::to_string(t) + "-" + std::to_string(i));
        });
      }
    });
  }
  for (auto& th : threads) th.join();
  invalidate_config_cache();
  EXPECT_EQ(load_config().completed_migrations.size(), static_cast<size_t>(kThreads * kEach));
}

TEST_F(ConfigService, ConcurrentUpdatesFromProcessesLoseNothing) {
  fs::path file = use_vault();
  save_config(load_config());
  constexpr int kProcesses = 4, kEach = 15;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int code = 0;
      try {
        for (int i = 0; i < kEach; ++i) {
          update_config([&](AppConfig& c) {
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
  invalidate_config_cache();
  EXPECT_EQ(load_config().completed_migrations.size(), static_cast<size_t>(kProcesses * kEach));
}

TEST_F(ConfigService, LoadingAccessorsNeverFail) {
  fs::path file = use_vault();
  write_file(file, "not json");
  EXPECT_EQ(configured_agent_engine(), models::config::AgentHarnessKind::Claude);
  EXPECT_FALSE(active_identity_id());
  EXPECT_FALSE(active_identity_demo_root());
  write_file(file, config_text(R"("agent_harness": "codex", "active_identity_id": "ghost")"));
  invalidate_config_cache();
  EXPECT_EQ(configured_agent_engine(), models::config::AgentHarnessKind::Codex);
  EXPECT_EQ(active_identity_id(), "ghost");
  EXPECT_FALSE(active_identity_demo_root());
}

TEST(ModelNames, CloudAndCustomModels) {
  struct Row {
    const char* model;
    bool cloud;
  };
  for (auto [model, cloud] :
       {Row{"gpt-oss:120b-cloud", true}, Row{" GPT-OSS:120B-CLOUD ", true}, Row{"x:cloud", true},
        Row{"x:cloud-big", true}, Row{"x:a-cloud-b", true}, Row{"qwen3:4b", false},
        Row{"cloud", false}, Row{"x:clouds", false}, Row{"x:a:cloud", false}}) {
    EXPECT_EQ(is_cloud_model(model), cloud) << model;
  }
  EXPECT_FALSE(is_custom_vlm_model("openbmb/minicpm-v4.5:latest:latest"));
  EXPECT_FALSE(is_custom_vlm_model("OpenBMB/MiniCPM-o4.5"));
  EXPECT_TRUE(is_custom_vlm_model("openbmb/minicpm-v4.5:LATEST"));
  EXPECT_TRUE(is_custom_vlm_model(""));
  EXPECT_EQ(claude_backend_from_legacy(false, "x:cloud"), ClaudeBackend::Anthropic);
}

}  // namespace
}  // namespace tessaly::services::config_service
