#include "platform/src/file_io.h"

#include <gtest/gtest.h>

#include "platform/src/fault_injection.h"
#include "test_support.h"

namespace tessaly::platform {
namespace {
using testing::read_file;
using testing::TempDir;

TEST(FileIo, CreateNewRefusesATakenName) {
  TempDir dir;
  auto file = WriteFile::create_new(dir / "a", 0644);
  ASSERT_TRUE(file.has_value());
  file->write_all("hello");
  file->sync();
  file->close();
  EXPECT_EQ(read_file(dir / "a"), "hello");
  EXPECT_FALSE(WriteFile::create_new(dir / "a", 0644).has_value());
  EXPECT_THROW(WriteFile::create_new(dir / "missing" / "a", 0644), std::system_error);
}

TEST(FileIo, ArmedFaultsFailTheNamedOperationCountTimes) {
  faults::ClearOnExit disarm;
  TempDir dir;
  auto file = WriteFile::create_new(dir / "a", 0644);
  ASSERT_TRUE(file.has_value());

  faults::fail_next("fsync", EIO, 2);
  for (int i = 0; i < 2; ++i) {
    try {
      file->sync();
      ADD_FAILURE() << "fsync " << i << " should fail";
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code().value(), EIO);
      EXPECT_NE(std::string(e.what()).find((dir / "a").string()), std::string::npos) << e.what();
    }
  }
  EXPECT_NO_THROW(file->sync());

  faults::fail_next("rename", EXDEV);
  faults::clear();
  EXPECT_NO_THROW(rename_replace(dir / "a", dir / "b"));
  EXPECT_EQ(faults::take("rename"), 0);
}

}  // namespace
}  // namespace tessaly::platform
