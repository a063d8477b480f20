#include "platform/src/file_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "test_support.h"

namespace tessaly::platform {
namespace {
using testing::TempDir;

// try_lock in a forked child: the exit status says whether it got the lock.
bool child_can_lock(const std::filesystem::path& path) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(FileLock::try_lock(path).has_value() ? 0 : 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FileLock, ExcludesASecondHolderUntilReleased) {
  TempDir dir;
  auto path = dir / "engine.lock";
  {
    auto held = FileLock::try_lock(path);
    ASSERT_TRUE(held.has_value());
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(FileLock::try_lock(path).has_value()) << "same process";
    EXPECT_FALSE(child_can_lock(path)) << "another process";

    FileLock moved = std::move(*held);  // moving keeps the lock
    EXPECT_FALSE(FileLock::try_lock(path).has_value());
  }
  EXPECT_TRUE(FileLock::try_lock(path).has_value());
  EXPECT_TRUE(child_can_lock(path));
}

TEST(FileLock, BlockingLockWaitsForTheHolder) {
  TempDir dir;
  auto path = dir / "engine.lock";
  std::atomic<bool> released{false};
  std::atomic<bool> saw_release{false};
  auto holder = std::make_unique<FileLock>(path);
  std::thread waiter([&] {
    FileLock lock(path);
    saw_release = released.load();
  });
  released = true;
  holder.reset();
  waiter.join();
  EXPECT_TRUE(saw_release);
}

TEST(FileLock, MissingFolderIsAnError) {
  TempDir dir;
  EXPECT_THROW(FileLock::try_lock(dir / "no" / "such.lock"), std::system_error);
  EXPECT_THROW(FileLock(dir / "no" / "such.lock"), std::system_error);
}

}  // namespace
}  // namespace tessaly::platform
