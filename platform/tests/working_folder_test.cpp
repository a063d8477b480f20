#include "platform/src/working_folder.h"

#include <gtest/gtest.h>

#include <system_error>

#include "tests/support/test_support.h"

namespace tessaly::platform {
namespace {

TEST(WorkingFolder, MovesToAFolderAndRefusesAMissingOneLeavingItAsItWas) {
  tessaly::testing::TempDir dir;
  const auto before = working_folder();
  ASSERT_TRUE(before);
  set_working_folder(dir.path());
  EXPECT_EQ(working_folder(), std::filesystem::canonical(dir.path()));
  EXPECT_THROW(set_working_folder(dir / "missing"), std::system_error);
  EXPECT_EQ(working_folder(), std::filesystem::canonical(dir.path()));
  set_working_folder(*before);
  EXPECT_EQ(working_folder(), before);
}

}  // namespace
}  // namespace tessaly::platform
