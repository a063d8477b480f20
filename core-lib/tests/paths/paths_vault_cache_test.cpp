// The per-vault cache folder: its key, how the vault root is found, the
// fallbacks without a vault, and the one-time move of an older index.
#include <gtest/gtest.h>

#include "core-lib/src/paths/folders.h"
#include "core-lib/src/paths/vault_cache.h"
#include "core/src/log.h"
#include "engine_home.h"

namespace tessaly::paths {
namespace {

namespace fs = std::filesystem;
using models::config::AppConfig;
using testing::read_file;
using testing::write_file;

TEST(VaultCacheKey, Table) {
  struct Row {
    const char* text;
    bool windows;
    const char* key;
  };
  const Row rows[] = {
      {"C:\\Users\\ann\\Vault", true, "C__Users_ann_Vault"},
      {"C:\\Users\\ann\\Vault\\", true, "C__Users_ann_Vault"},
      {"C:/Users/ann/Vault/", true, "C__Users_ann_Vault"},
      {"C:/Users/ann/Vault//", true, "C__Users_ann_Vault"},
      {"C:\\Users\\Ann\\Vault", true, "C__Users_Ann_Vault"},  // case is kept
      {"/home/ann/vault", true, "_home_ann_vault"},
      {"/home/ann/vault", false, "_home_ann_vault"},
      {"/home/ann/vault///", false, "_home_ann_vault"},
      {"/home/ann/my vault ", false, "_home_ann_my vault "},
      {"/home/ann/V\xc3\xa4lt", false, "_home_ann_V\xc3\xa4lt"},
      {"/a\\b:c", false, "_a\\b:c"},  // backslash and colon are ordinary here
      {"/", false, "_"},
      {"", false, "_"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(vault_cache_key(r.text, r.windows), r.key);
  }
}

class VaultCache : public ::testing::Test {
 protected:
  void SetUp() override { reset_legacy_index_move_for_tests(); }
  void TearDown() override { reset_legacy_index_move_for_tests(); }
  void configure(const fs::path& vault, std::optional<std::string> registry = std::nullopt) {
    config_.tessaly_path = vault.string();
    config_.registry_path_override = std::move(registry);
  }
  fs::path cache() const { return cache_dir(home_.env); }
  fs::path vaults() const { return cache() / "vaults"; }
  fs::path vault_cache() const { return vault_cache_dir(home_.env, config_); }

  testing::EngineHome home_;
  AppConfig config_;
};

TEST_F(VaultCache, KeyedOnTheRegistryFoldersParent) {
  const fs::path vault = home_.path() / "Vault";
  configure(vault);
  const fs::path expected = vaults() / vault_cache_key(vault.string(), false);
  EXPECT_EQ(vault_cache(), expected);
  EXPECT_TRUE(fs::is_directory(expected));
  EXPECT_EQ(agent_cwd_dir(home_.env, config_), expected / "agent-cwd");
  EXPECT_TRUE(fs::is_directory(expected / "agent-cwd"));

  // Another spelling of the same folder shares the cache folder.
  configure(vault.string() + "/");
  EXPECT_EQ(vault_cache(), expected);

  // A registry folder elsewhere moves the key to its parent.
  configure(vault, (home_.path() / "Index/Registry/").string());
  EXPECT_EQ(vault_cache(), vaults() / vault_cache_key((home_.path() / "Index").string(), false));
}

TEST_F(VaultCache, WithoutAVaultTheSharedCacheFolderIsUsed) {
  configure("");
  log::Capture capture;
  EXPECT_EQ(vault_cache(), cache());
  EXPECT_TRUE(fs::is_directory(cache()));
  EXPECT_TRUE(capture.lines().empty());
}

TEST_F(VaultCache, WithoutAVaultAConfigFolderGetsItsOwnKey) {
  const fs::path config_dir = home_.path() / "second-engine";
  home_.env.config_dir = config_dir;
  configure("");
  log::Capture capture;
  const fs::path expected = vaults() / vault_cache_key(config_dir.string(), false);
  EXPECT_EQ(vault_cache(), expected);
  EXPECT_EQ(vault_cache(), expected);
  EXPECT_TRUE(fs::is_directory(expected));
  // Logged on every call.
  EXPECT_EQ(capture
                .find(spdlog::level::warn, "vault root unresolved for KW_CONFIG_DIR=\"" +
                                               config_dir.string() + "\"; keying the cache")
                .size(),
            2u);
}

// Two configuration folders whose names are not UTF-8 and differ only
// there keep two cache folders.
TEST_F(VaultCache, ConfigFoldersThatAreNotUtf8AreKeyedOnTheirBytes) {
  configure("");
  home_.env.config_dir = home_.path() / "caf\xe9";
  const fs::path first = vault_cache();
  home_.env.config_dir = home_.path() / "caf\xe8";
  const fs::path second = vault_cache();
  EXPECT_NE(first, second);
  EXPECT_EQ(first, vaults() / vault_cache_key((home_.path() / "caf\xe9").native(), false));
}

TEST_F(VaultCache, AFolderThatCannotBeMadeIsLoggedAndStillReturned) {
  const fs::path vault = home_.path() / "Vault";
  configure(vault);
  const fs::path expected = vaults() / vault_cache_key(vault.string(), false);
  write_file(expected, "a file where the folder belongs");
  log::Capture capture;
  EXPECT_EQ(vault_cache(), expected);
  EXPECT_EQ(capture.find(spdlog::level::warn, "could not create the vault cache dir").size(), 1u);
}

TEST_F(VaultCache, TheOlderSharedIndexMovesOnceIntoTheFirstVault) {
  write_file(cache() / "registry_index.sqlite", "db");
  write_file(cache() / "registry_index.sqlite-wal", "wal");
  const fs::path first = home_.path() / "First";
  configure(first);
  log::Capture capture;
  const fs::path dir = vault_cache();
  EXPECT_EQ(read_file(dir / "registry_index.sqlite"), "db");
  EXPECT_EQ(read_file(dir / "registry_index.sqlite-wal"), "wal");
  EXPECT_FALSE(fs::exists(dir / "registry_index.sqlite-shm"));
  EXPECT_FALSE(fs::exists(cache() / "registry_index.sqlite"));
  EXPECT_EQ(capture.find(spdlog::level::info, "Migrated ").size(), 2u);

  // Once per process: a new shared index is left alone, even for another vault.
  write_file(cache() / "registry_index.sqlite", "newer");
  configure(home_.path() / "Second");
  const fs::path second = vault_cache();
  EXPECT_FALSE(fs::exists(second / "registry_index.sqlite"));
  EXPECT_EQ(read_file(cache() / "registry_index.sqlite"), "newer");
}

TEST_F(VaultCache, TheIndexMoveKeepsAnIndexTheVaultAlreadyHas) {
  const fs::path shared = home_.path() / "shared";
  const fs::path vault = home_.path() / "vault-cache";
  write_file(shared / "registry_index.sqlite", "old");
  write_file(vault / "registry_index.sqlite", "current");
  migrate_legacy_index(home_.env, shared, vault);
  EXPECT_EQ(read_file(vault / "registry_index.sqlite"), "current");
  EXPECT_EQ(read_file(shared / "registry_index.sqlite"), "old");

  // Nothing moves while a config folder is named.
  fs::remove(vault / "registry_index.sqlite");
  home_.env.config_dir = home_.path() / "cfg";
  migrate_legacy_index(home_.env, shared, vault);
  EXPECT_FALSE(fs::exists(vault / "registry_index.sqlite"));
}

}  // namespace
}  // namespace tessaly::paths
