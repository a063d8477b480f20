// Renaming a vault's legacy configuration folder to the edition's name: the
// one rename, the outcomes and what each logs; both folders are never merged.
#include <gtest/gtest.h>

#include <cerrno>

#include "core-lib/src/services/legacy_config_folder/dot_folder_move.h"
#include "core-lib/src/services/legacy_config_folder/migrate.h"
#include "core/src/edition.h"
#include "core/src/error.h"
#include "core/src/log.h"
#include "platform/src/fault_injection.h"
#include "test_support.h"

namespace tessaly::services::legacy_config_folder {
namespace {

namespace stdfs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(LegacyDotFolderMove, MovesOnlyALoneLegacyFolder) {
  {
    TempDir vault;
    write_file(vault / ".tessaly/config.json", "{}");
    auto outcome = move_legacy_dot_folder(vault.path(), ".tallowin");
    ASSERT_TRUE(std::holds_alternative<Moved>(outcome));
    EXPECT_EQ(std::get<Moved>(outcome).target, vault / ".tallowin");
    EXPECT_FALSE(stdfs::exists(vault / ".tessaly"));
    EXPECT_EQ(read_file(vault / ".tallowin/config.json"), "{}");
  }
  {
    TempDir vault;
    write_file(vault / ".tessaly/a", "old");
    write_file(vault / ".tallowin/b", "new");
    EXPECT_TRUE(
        std::holds_alternative<TargetExists>(move_legacy_dot_folder(vault.path(), ".tallowin")));
    EXPECT_EQ(read_file(vault / ".tessaly/a"), "old");
    EXPECT_EQ(read_file(vault / ".tallowin/b"), "new");
    EXPECT_FALSE(stdfs::exists(vault / ".tallowin/a"));
  }
  {
    TempDir vault;  // a file under the legacy name is not a configuration folder
    write_file(vault / ".tessaly", "not a folder");
    EXPECT_TRUE(
        std::holds_alternative<NothingToMove>(move_legacy_dot_folder(vault.path(), ".tallowin")));
    EXPECT_TRUE(stdfs::is_regular_file(vault / ".tessaly"));
  }
  {
    TempDir vault;  // the Tessaly edition keeps its own folder
    write_file(vault / ".tessaly/config.json", "{}");
    EXPECT_TRUE(
        std::holds_alternative<NothingToMove>(move_legacy_dot_folder(vault.path(), ".tessaly")));
    EXPECT_TRUE(stdfs::exists(vault / ".tessaly/config.json"));
  }
  {
    TempDir vault;  // a dangling link under the target name is not replaced
    write_file(vault / ".tessaly/config.json", "{}");
    stdfs::create_symlink(vault / "nowhere", vault / ".tallowin");
    EXPECT_TRUE(
        std::holds_alternative<TargetExists>(move_legacy_dot_folder(vault.path(), ".tallowin")));
    EXPECT_TRUE(stdfs::is_symlink(vault / ".tallowin"));
  }
}

TEST(LegacyDotFolderMove, ReportsAFailedRename) {
  platform::faults::ClearOnExit clear;
  TempDir vault;
  write_file(vault / ".tessaly/config.json", "{}");
  platform::faults::fail_next("rename", EXDEV);
  auto outcome = move_legacy_dot_folder(vault.path(), ".tallowin");
  ASSERT_TRUE(std::holds_alternative<MoveFailed>(outcome));
  EXPECT_EQ(std::get<MoveFailed>(outcome).error.value(), EXDEV);
  EXPECT_TRUE(stdfs::exists(vault / ".tessaly/config.json"));
  EXPECT_FALSE(stdfs::exists(vault / ".tallowin"));
}

TEST(MigrateVaultConfigDir, LogsEachOutcome) {
  {
    TempDir vault;
    write_file(vault / ".tessaly/config.json", "{}");
    log::Capture capture;
    // This build's own edition (Tallowin in the default build) is the target.
    const std::string own(edition::current().dot_folder);
    EXPECT_EQ(migrate_vault_config_dir(vault.path()), vault / own);
    auto lines = capture.find(spdlog::level::info, "Migrated vault config directory");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "Migrated vault config directory \"" + vault.path().string() +
                                    "\": .tessaly -> " + own);
  }
  {
    TempDir vault;
    write_file(vault / ".tessaly/a", "");
    write_file(vault / ".tallowin/b", "");
    log::Capture capture;
    for (int start = 0; start < 2; ++start) {
      EXPECT_EQ(migrate_vault_config_dir(vault.path(), ".tallowin"), std::nullopt);
    }
    auto lines = capture.find(spdlog::level::warn, "has BOTH");
    ASSERT_EQ(lines.size(), 2u);  // on every start
    EXPECT_EQ(lines[0].message,
              "vault \"" + vault.path().string() +
                  "\" has BOTH .tessaly and .tallowin — leaving both alone. Merging them would "
                  "discard one of two frozen CloudKit zone scopes, which re-uploads a vault and "
                  "shows it twice on the phone.");
    EXPECT_TRUE(stdfs::exists(vault / ".tessaly/a"));
  }
  for (const char* existing : {".tallowin", ""}) {
    TempDir vault;
    if (*existing) stdfs::create_directories(vault / existing);
    log::Capture capture;
    EXPECT_EQ(migrate_vault_config_dir(vault.path(), ".tallowin"), std::nullopt);
    for (const auto& line : capture.lines()) {
      EXPECT_NE(line.target, "tessaly::services::legacy_config_folder") << line.message;
    }
  }
}

TEST(MigrateVaultConfigDir, PassesTheRenameErrorUp) {
  platform::faults::ClearOnExit clear;
  TempDir vault;
  write_file(vault / ".tessaly/config.json", "{}");
  platform::faults::fail_next("rename", EIO);
  try {
    migrate_vault_config_dir(vault.path(), ".tallowin");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(e.chain().find("Failed to rename the vault's configuration folder"),
              std::string::npos);
    EXPECT_NE(e.chain().find("Input/output error"), std::string::npos) << e.chain();
  }
  EXPECT_TRUE(stdfs::exists(vault / ".tessaly/config.json"));
}

}  // namespace
}  // namespace tessaly::services::legacy_config_folder
