#include "platform/src/folder_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <thread>

#include "test_support.h"

namespace tessaly::platform {
namespace {

using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Waits until every path of `want` was reported, or a generous limit passes
// (a hang guard, not a timing); returns everything reported.
std::set<fs::path> collect(FolderWatch& w, const std::set<fs::path>& want,
                           bool* overflow = nullptr) {
  std::set<fs::path> seen;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < limit) {
    auto batch = w.wait(milliseconds(500));
    if (overflow && batch.overflow) *overflow = true;
    seen.insert(batch.paths.begin(), batch.paths.end());
    if (std::includes(seen.begin(), seen.end(), want.begin(), want.end())) break;
  }
  return seen;
}

TEST(FolderWatch, ReportsChangesAnywhereInTheTree) {
  TempDir dir;
  fs::create_directories(dir / "old/deep");
  FolderWatch w;
  w.watch(dir.path());

  write_file(dir / "top.md", "a");
  write_file(dir / "old/deep/note.md", "b");
  // A new folder whose content appears before its watch can be added.
  fs::create_directories(dir / "new/inner");
  write_file(dir / "new/inner/early.md", "c");
  const std::set<fs::path> want{dir / "top.md", dir / "old/deep/note.md", dir / "new",
                                dir / "new/inner", dir / "new/inner/early.md"};
  auto seen = collect(w, want);
  EXPECT_TRUE(std::includes(seen.begin(), seen.end(), want.begin(), want.end()));

  // The new folder is watched from now on; a moved folder under its new name.
  fs::rename(dir / "old", dir / "moved");
  write_file(dir / "new/inner/late.md", "d");
  write_file(dir / "moved/deep/again.md", "e");
  fs::remove(dir / "top.md");
  const std::set<fs::path> more{dir / "old", dir / "moved", dir / "new/inner/late.md",
                                dir / "moved/deep/again.md", dir / "top.md"};
  seen = collect(w, more);
  EXPECT_TRUE(std::includes(seen.begin(), seen.end(), more.begin(), more.end()));
  EXPECT_FALSE(seen.contains(dir / "old/deep/again.md"));
}

TEST(FolderWatch, FollowsALinkedRootButNoLinksBelowIt) {
  TempDir real;
  TempDir outside;
  TempDir links;
  fs::create_directory_symlink(real.path(), links / "vault");
  fs::create_directory_symlink(outside.path(), real / "elsewhere");
  FolderWatch w;
  w.watch(links / "vault");
  write_file(outside / "not-ours.md", "x");
  write_file(real / "ours.md", "y");
  auto seen = collect(w, {links / "vault/ours.md"});
  EXPECT_TRUE(seen.contains(links / "vault/ours.md"));
  EXPECT_FALSE(seen.contains(links / "vault/elsewhere/not-ours.md"));
}

TEST(FolderWatch, RefusesARootThatIsNoFolder) {
  TempDir dir;
  write_file(dir / "file", "");
  FolderWatch w;
  EXPECT_THROW(w.watch(dir / "missing"), std::system_error);
  EXPECT_THROW(w.watch(dir / "file"), std::system_error);
}

TEST(FolderWatch, StopWakesAWaitingThread) {
  TempDir dir;
  FolderWatch w;
  w.watch(dir.path());
  std::thread waiter([&] { EXPECT_TRUE(w.wait().empty()); });
  w.stop();
  waiter.join();
  EXPECT_TRUE(w.stopped());
  EXPECT_TRUE(w.wait().empty());
}

TEST(FolderWatch, AFullQueueIsReportedAsOverflow) {
  std::ifstream limit_file("/proc/sys/fs/inotify/max_queued_events");
  long limit = 0;
  if (!(limit_file >> limit) || limit <= 0 || limit > 200000) {
    GTEST_SKIP() << "the kernel's event queue limit is unknown or too large";
  }
  TempDir dir;
  FolderWatch w;
  w.watch(dir.path());
  // Each new file queues at least a creation and a close after writing.
  for (long i = 0; i <= limit / 2 + 1; ++i) {
    std::ofstream(dir / ("f" + std::to_string(i))) << "x";
  }
  bool overflow = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!overflow && std::chrono::steady_clock::now() < deadline) {
    overflow = w.wait(milliseconds(500)).overflow;
  }
  EXPECT_TRUE(overflow);
}

TEST(ThreadName, NamesTheCallingThread) {
  std::string name;
  std::thread t([&] {
    set_current_thread_name("folder-changes");
    name = current_thread_name();
  });
  t.join();
  EXPECT_EQ(name, "folder-changes");
}

}  // namespace
}  // namespace tessaly::platform
