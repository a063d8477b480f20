// The vault's edition dot-folder, with and without other editions' folders.
#include "core-lib/src/paths/app_folder.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace tessaly::paths {
namespace {

namespace stdfs = std::filesystem;

TEST(AppFolder, OwnFolderFirstThenEditionOrder) {
  testing::TempDir vault;
  const std::string own(edition::current().dot_folder);
  EXPECT_EQ(app_folder(vault.path()), vault.path() / own);
  stdfs::create_directories(vault / ".zembrel");
  stdfs::create_directories(vault / ".tessaly");
  if (own != ".tessaly") {
    EXPECT_EQ(app_folder(vault.path()), vault.path() / ".tessaly");
    EXPECT_EQ(app_folder_edition(vault.path()).id, "tessaly");
    testing::write_file(vault / own, "a file, not a folder");
    EXPECT_EQ(app_folder(vault.path()), vault.path() / ".tessaly");
    stdfs::remove(vault / own);
  }
  stdfs::create_directories(vault / own);
  EXPECT_EQ(app_folder(vault.path()), vault.path() / own);
}

}  // namespace
}  // namespace tessaly::paths
