// The fresh-install bootstrap, the folder it chooses and the scaffold it
// gives that folder.
#include "core-lib/src/startup/bootstrap.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core-lib/src/startup/declined_vault_folder.h"
#include "core/src/log.h"
#include "engine_home.h"
#include "platform/src/credentials.h"
#include "platform/src/fault_injection.h"

namespace tessaly::startup {
namespace {

namespace fs = std::filesystem;
using models::config::AppConfig;
using models::config::CloudSource;
using models::config::Identity;
using services::config_service::ConfigStore;
using testing::read_file;
using testing::write_file;

// 2026-03-04T05:06:07.25Z
const auto kNow = std::chrono::sys_days(std::chrono::year(2026) / 3 / 4) + std::chrono::hours(5) +
                  std::chrono::minutes(6) + std::chrono::seconds(7) +
                  std::chrono::milliseconds(250);
constexpr const char* kNowText = "2026-03-04T05:06:07.250+00:00";

class Bootstrap : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::set_key_file_for_testing(home_.path() / "key");
    reset_declined_vault_folder_for_testing();
  }
  void TearDown() override {
    platform::set_key_file_for_testing(std::nullopt);
    reset_declined_vault_folder_for_testing();
  }

  ConfigStore& store() {
    if (!store_) store_.emplace(home_.env);
    return *store_;
  }
  // Runs the bootstrap on the store's configuration; what it printed.
  std::string run(AppConfig& config) {
    std::ostringstream out;
    bootstrap_fresh_install(config, store(), out, clock_);
    return out.str();
  }
  nlohmann::json saved() { return nlohmann::json::parse(read_file(store().config_path())); }
  fs::path vault() const { return home_.path() / "Tallowin"; }

  testing::EngineHome home_;
  ManualClock clock_{kNow};
  std::optional<ConfigStore> store_;
};

TEST_F(Bootstrap, FreshInstallGetsAVaultAnIdentityAndItsICloudSource) {
  home_.env.user_name = "ana";
  AppConfig config = store().load();
  config.selected_assets = {"photos"};
  const std::string printed = run(config);

  EXPECT_EQ(printed,
            "Fresh install detected — bootstrapping defaults:\n"
            "  folder:   " +
                vault().string() +
                "\n"
                "  identity: ana-personal (Ana (Personal))\n"
                "Bootstrap complete.\n\n");
  const auto j = saved();
  EXPECT_EQ(j["tessaly_path"], vault().string());
  EXPECT_EQ(j["active_identity_id"], "ana-personal");
  EXPECT_EQ(
      j["identities"],
      nlohmann::json::parse(std::string(R"x([{"id": "ana-personal",
      "display_name": "Ana (Personal)", "created_at": ")x") +
                            kNowText + R"x(", "is_default": true, "demo_dataset_root": null}])x"));
  ASSERT_EQ(j["cloud_sources"].size(), 1u);
  const auto& s = j["cloud_sources"][0];
  EXPECT_EQ(s["id"], "ana-personal-icloud");
  EXPECT_EQ(s["identity_id"], "ana-personal");
  EXPECT_EQ(s["provider"], "icloud");
  EXPECT_EQ(s["label"], "iCloud");
  EXPECT_EQ(s["content_types"], nlohmann::json({"photos", "voice"}));
  EXPECT_EQ(s["created_at"], kNowText);
  EXPECT_EQ(s["last_seen"], kNowText);
  EXPECT_TRUE(s.value("auth_token", nlohmann::json()).is_null());
  EXPECT_EQ(s.value("known_tokens", nlohmann::json::array()), nlohmann::json::array());
  EXPECT_EQ(j["selected_assets"], nlohmann::json::array());
  EXPECT_EQ(j["completed_migrations"], nlohmann::json({"fresh_install_bootstrap"}));
  // The caller's snapshot is the saved record.
  EXPECT_EQ(config.tessaly_path, vault().string());
  EXPECT_EQ(config.active_identity_id, "ana-personal");

  for (auto dir : {"Registry", "Media", "Notes/life/days", "Notes/todos"})
    EXPECT_TRUE(fs::is_directory(vault() / dir)) << dir;
  EXPECT_TRUE(fs::is_regular_file(vault() / "CLAUDE.md"));
  EXPECT_EQ(declined_vault_folder(), std::nullopt);

  // Once done, never again: a second run changes nothing.
  const std::string before = read_file(store().config_path());
  AppConfig again = store().load();
  again.tessaly_path.clear();
  again.active_identity_id.reset();
  EXPECT_EQ(run(again), "");
  EXPECT_EQ(read_file(store().config_path()), before);
}

TEST_F(Bootstrap, UserNameAndDisplayName) {
  struct Row {
    std::optional<std::string> user;
    std::string id, display;
  };
  const Row rows[] = {
      {std::nullopt, "user-personal", "User (Personal)"},
      {"ana", "ana-personal", "Ana (Personal)"},
      {"Bob", "Bob-personal", "Bob (Personal)"},
      {"\xc3\xa9mile", "\xc3\xa9mile-personal", "\xc3\xa9mile (Personal)"},  // émile
      {"jean.dupont", "jean.dupont-personal", "Jean.dupont (Personal)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    testing::EngineHome home;
    home.env.user_name = r.user;
    ConfigStore store(home.env);
    AppConfig config = store.load();
    std::ostringstream out;
    bootstrap_fresh_install(config, store, out, clock_);
    ASSERT_EQ(config.identities.size(), 1u);
    EXPECT_EQ(config.identities[0].id, r.id);
    EXPECT_EQ(config.identities[0].display_name, r.display);
    EXPECT_NE(out.str().find("  identity: " + r.id + " (" + r.display + ")\n"), std::string::npos);
  }
}

TEST_F(Bootstrap, NeverRunsOnceSomethingIsSetUp) {
  struct Row {
    const char* what;
    std::function<void(AppConfig&)> set;
  };
  const Row rows[] = {
      {"tessaly_path", [](AppConfig& c) { c.tessaly_path = "/somewhere"; }},
      {"vault_path", [](AppConfig& c) { c.vault_path = "/legacy"; }},
      {"marker", [](AppConfig& c) { c.completed_migrations = {"fresh_install_bootstrap"}; }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    AppConfig config = store().load();
    r.set(config);
    const AppConfig before = config;
    EXPECT_EQ(run(config), "");
    EXPECT_EQ(models::config::serialize_app_config(config),
              models::config::serialize_app_config(before));
    EXPECT_FALSE(fs::exists(store().config_path()));
  }
  // An active identity in the file, even with both vault paths empty.
  AppConfig stored = store().load();
  stored.active_identity_id = "someone";
  store().save(stored);
  const std::string before = read_file(store().config_path());
  AppConfig config = store().load();
  EXPECT_EQ(run(config), "");
  EXPECT_EQ(read_file(store().config_path()), before);
  EXPECT_FALSE(fs::exists(vault()));
}

TEST_F(Bootstrap, AnExistingICloudSourceOfTheIdentityIsNotAddedTwice) {
  home_.env.user_name = "ana";
  AppConfig config = store().load();
  CloudSource own{"mine", "ana-personal", "icloud", "My iCloud"};
  CloudSource other{"theirs", "bo-personal", "icloud", "iCloud"};
  config.cloud_sources = {own, other};
  run(config);
  ASSERT_EQ(config.cloud_sources.size(), 2u);
  EXPECT_EQ(config.cloud_sources[0].id, "mine");
  EXPECT_EQ(config.cloud_sources[1].id, "theirs");
}

TEST_F(Bootstrap, AForeignFolderOfTheEditionsNameIsLeftAlone) {
  write_file(vault() / "taxes.pdf", "mine");
  AppConfig config = store().load();
  const std::string printed = run(config);
  const fs::path used = home_.path() / "Tallowin 2";
  EXPECT_EQ(printed.substr(0, printed.find("Fresh install")),
            "  NOTE:     " + vault().string() +
                " already exists and is not one of our vaults — leaving it untouched and using " +
                used.string() + " instead\n");
  EXPECT_EQ(config.tessaly_path, used.string());
  EXPECT_EQ(declined_vault_folder(), vault().string());
  EXPECT_TRUE(fs::is_directory(used / "Registry"));
  EXPECT_EQ(std::distance(fs::directory_iterator(vault()), fs::directory_iterator()), 1);
}

TEST_F(Bootstrap, WithoutAHomeFolderNothingChanges) {
  home_.env.home.reset();
  AppConfig config = store().load();
  const AppConfig before = config;
  try {
    run(config);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.chain(), "Could not resolve home directory");
  }
  EXPECT_EQ(models::config::serialize_app_config(config),
            models::config::serialize_app_config(before));
  EXPECT_FALSE(fs::exists(store().config_path()));
}

TEST_F(Bootstrap, AFailedSaveFailsTheStartAndKeepsTheFileAndTheSnapshot) {
  AppConfig stored = store().load();
  stored.whisper_language = "de";
  store().save(stored);
  const std::string before = read_file(store().config_path());
  AppConfig config = store().load();
  platform::faults::ClearOnExit disarm;
  platform::faults::fail_next("rename", ENOSPC);
  std::ostringstream out;
  try {
    bootstrap_fresh_install(config, store(), out, clock_);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.messages().front(), "Failed to persist fresh-install bootstrap");
  }
  EXPECT_EQ(read_file(store().config_path()), before);
  EXPECT_TRUE(config.tessaly_path.empty());
  EXPECT_TRUE(config.identities.empty());
  EXPECT_FALSE(fs::exists(vault() / "Registry"));
}

TEST_F(Bootstrap, AFailingScaffoldIsAWarningAndTheStartGoesOn) {
  // A file named Notes makes the folder ours, and the Notes tree impossible.
  write_file(vault() / "Notes", "not a folder");
  AppConfig config = store().load();
  const std::string printed = run(config);
  EXPECT_NE(printed.find("\nWarning: failed to scaffold data folder: Failed to create Notes/"),
            std::string::npos)
      << printed;
  EXPECT_TRUE(printed.ends_with("\nBootstrap complete.\n\n")) << printed;
  EXPECT_EQ(saved()["tessaly_path"], vault().string());
}

TEST(FindIcloudSource, MatchesIdentityAndProviderExactly) {
  const std::vector<CloudSource> sources = {
      {"a", "ana-personal", "google-drive", "Drive"},
      {"b", "Ana-personal", "icloud", "iCloud"},
      {"c", "bo-personal", "icloud", "iCloud"},
  };
  EXPECT_FALSE(find_icloud_source({}, "ana-personal"));
  EXPECT_FALSE(find_icloud_source(sources, "ana-personal"));
  EXPECT_TRUE(find_icloud_source(sources, "Ana-personal"));
  EXPECT_TRUE(find_icloud_source(sources, "bo-personal"));
}

TEST(ChooseBootstrapFolder, FreeOursOrASibling) {
  testing::TempDir dir;
  const fs::path preferred = dir / "Tallowin";
  using Kind = FolderChoice::Kind;
  auto expect = [&](Kind kind, const fs::path& chosen) {
    const FolderChoice c = choose_bootstrap_folder(preferred);
    EXPECT_EQ(c.kind, kind);
    EXPECT_EQ(c.preferred, preferred);
    EXPECT_EQ(c.chosen, chosen);
  };
  expect(Kind::Free, preferred);  // missing
  fs::create_directories(preferred);
  expect(Kind::Free, preferred);  // empty
  for (const char* marker : {"Registry", "Notes", ".tallowin", ".tessaly", ".zembrel"}) {
    SCOPED_TRACE(marker);
    write_file(preferred / marker, "");  // a file counts: only the name is looked at
    expect(Kind::Ours, preferred);
    fs::remove(preferred / marker);
  }
  write_file(preferred / "notes", "");  // names compare exactly
  expect(Kind::Sibling, dir / "Tallowin 2");
  fs::create_directories(dir / "Tallowin 2");
  expect(Kind::Sibling, dir / "Tallowin 3");
  for (int n = 3; n <= 99; ++n) fs::create_directories(dir / ("Tallowin " + std::to_string(n)));
  expect(Kind::Sibling, dir / "Tallowin 99");  // all taken: the last one
}

TEST(ChooseBootstrapFolder, AFileOfThatNameIsNotAFreeFolder) {
  testing::TempDir dir;
  write_file(dir / "Tallowin", "a file");
  const FolderChoice c = choose_bootstrap_folder(dir / "Tallowin");
  EXPECT_EQ(c.kind, FolderChoice::Kind::Sibling);
  EXPECT_EQ(c.chosen, dir / "Tallowin 2");
}

class ScaffoldDataFolder : public ::testing::Test {
 protected:
  services::vault_service::ScaffoldContext ctx() {
    return services::vault_service::scaffold_context(home_.env);
  }
  testing::EngineHome home_;
};

TEST_F(ScaffoldDataFolder, AnEmptyFolderGetsTheLayout) {
  const fs::path root = home_.path() / "a/b/Vault";
  log::Capture capture;
  scaffold_data_folder(root, ctx());
  for (auto dir : {"Registry", "Media", "Notes/life/days", "Notes/todos", ".claude/skills"})
    EXPECT_TRUE(fs::is_directory(root / dir)) << dir;
  EXPECT_TRUE(fs::is_regular_file(root / "Notes/todos/inbox.md"));
  EXPECT_NE(read_file(root / "CLAUDE.md").find(home_.env.app_name), std::string::npos);
  EXPECT_EQ(capture.find(spdlog::level::info, "Created new CLAUDE.md at root").size(), 1u);
  EXPECT_EQ(capture
                .find(spdlog::level::info, "Data folder created at " + root.string() +
                                               " (mobile_sync=false, brand=tallowin)")
                .size(),
            1u);
}

TEST_F(ScaffoldDataFolder, AnExistingVaultKeepsItsFiles) {
  const fs::path root = home_.path() / "Vault";
  write_file(root / "CLAUDE.md", "my own instructions");
  write_file(root / "Notes/todos/inbox.md", "my inbox");
  write_file(root / "Registry/x.md", "x");
  log::Capture capture;
  scaffold_data_folder(root, ctx());
  EXPECT_EQ(read_file(root / "CLAUDE.md"), "my own instructions");
  EXPECT_EQ(read_file(root / "Notes/todos/inbox.md"), "my inbox");
  EXPECT_EQ(read_file(root / "Registry/x.md"), "x");
  EXPECT_EQ(capture
                .find(spdlog::level::info,
                      "Preserving existing CLAUDE.md at " + (root / "CLAUDE.md").string())
                .size(),
            1u);
}

TEST_F(ScaffoldDataFolder, TheFirstFailureEndsIt) {
  write_file(home_.path() / "file", "x");
  struct Row {
    fs::path root;
    std::function<void(const fs::path&)> prepare;
    std::string context;
  };
  const Row rows[] = {
      {home_.path() / "file/Vault", nullptr, "Failed to create data directory!"},
      {home_.path() / "v1", [](const fs::path& r) { write_file(r / "Registry", ""); },
       "Failed to create Registry directory"},
      {home_.path() / "v2", [](const fs::path& r) { write_file(r / "Media", ""); },
       "Failed to create Media directory"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.context);
    if (r.prepare) r.prepare(r.root);
    try {
      scaffold_data_folder(r.root, ctx());
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.messages().front(), r.context);
      EXPECT_GE(e.messages().size(), 2u);  // over the file-system error
    }
    EXPECT_FALSE(fs::exists(r.root / "Notes"));
    EXPECT_FALSE(fs::exists(r.root / "CLAUDE.md"));
  }
}

}  // namespace
}  // namespace tessaly::startup
