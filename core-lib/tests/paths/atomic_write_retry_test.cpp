// Whole-file writes with a retried replacing rename: the retry schedule, the
// error of each failing step, the unchanged skip, and many writers of one
// target at once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include "core-lib/src/paths/atomic_write.h"
#include "core/src/error.h"
#include "platform/src/fault_injection.h"
#include "test_support.h"

namespace tessaly::paths {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::read_file;
using testing::write_file;

std::vector<fs::path> folder_entries(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
  return out;
}

class AtomicWriteRetry : public ::testing::Test {
 protected:
  RenameRetry recording() {
    RenameRetry r;
    r.pause = [this](std::chrono::milliseconds d) { pauses_.push_back(d); };
    return r;
  }
  testing::TempDir dir_;
  platform::faults::ClearOnExit clear_faults_;
  std::vector<std::chrono::milliseconds> pauses_;
};

TEST_F(AtomicWriteRetry, CreatesMissingFoldersAndWritesEmptyContent) {
  fs::path target = dir_ / "Notes/Photos/2024/beach.md";
  write_file_atomically(target, "hello", recording());
  EXPECT_EQ(read_file(target), "hello");
  write_file_atomically(target, "", recording());
  EXPECT_EQ(fs::file_size(target), 0u);
  EXPECT_EQ(folder_entries(target.parent_path()), std::vector<fs::path>{"beach.md"});
  EXPECT_TRUE(pauses_.empty());
}

TEST_F(AtomicWriteRetry, RefusedRenamesAreRetriedWithGrowingPauses) {
  fs::path target = dir_ / "data.json";
  write_file(target, "old");
  platform::faults::fail_next("rename", EBUSY, 2);
  write_file_atomically(target, "new", recording());
  EXPECT_EQ(read_file(target), "new");
  EXPECT_EQ(pauses_, (std::vector<std::chrono::milliseconds>{60ms, 120ms}));
  EXPECT_EQ(folder_entries(dir_.path()), std::vector<fs::path>{"data.json"});
}

TEST_F(AtomicWriteRetry, ATargetThatStaysLockedKeepsItsContentAndLeavesNoTemporary) {
  fs::path target = dir_ / "data.json";
  write_file(target, "old");
  platform::faults::fail_next("rename", EACCES, 5);
  try {
    write_file_atomically(target, "new", recording());
    FAIL() << "the write succeeded";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "could not replace " + target.string() +
                  " after 5 attempts \u2014 on Windows this is usually another process holding the "
                  "file open (antivirus, a search indexer, a sync agent); the original is "
                  "unchanged");
    EXPECT_NE(e.chain().find("Permission denied"), std::string::npos) << e.chain();
  }
  EXPECT_EQ(pauses_, (std::vector<std::chrono::milliseconds>{60ms, 120ms, 180ms, 240ms}));
  EXPECT_EQ(read_file(target), "old");
  EXPECT_EQ(folder_entries(dir_.path()), std::vector<fs::path>{"data.json"});
}

TEST_F(AtomicWriteRetry, EachFailingStepNamesItselfAndIsNotRetried) {
  struct Case {
    const char* fault;
    int error;
    const char* message;
  };
  for (const Case& c : {Case{"create", ENOSPC, "Failed to write to temporary file"},
                        Case{"write", ENOSPC, "Failed to write to temporary file"},
                        Case{"fsync", EIO, "Failed to write to temporary file"}}) {
    SCOPED_TRACE(c.fault);
    pauses_.clear();
    fs::path target = dir_ / "note.md";
    write_file(target, "old");
    platform::faults::fail_next(c.fault, c.error);
    try {
      write_file_atomically(target, "new", recording());
      FAIL() << "the write succeeded";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_TRUE(pauses_.empty());
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(folder_entries(dir_.path()), std::vector<fs::path>{"note.md"});
  }
}

TEST_F(AtomicWriteRetry, AParentThatIsAFileFailsBeforeAnythingIsWritten) {
  write_file(dir_ / "blocker", "x");
  try {
    write_file_atomically(dir_ / "blocker/sub/a.md", "new", recording());
    FAIL() << "the write succeeded";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Failed to create parent directory");
  }
  EXPECT_EQ(read_file(dir_ / "blocker"), "x");
}

TEST_F(AtomicWriteRetry, UnchangedContentLeavesTheFileAlone) {
  fs::path target = dir_ / "card.md";
  write_file(target, "same");
  struct stat before {};
  ASSERT_EQ(::stat(target.c_str(), &before), 0);
  // Any attempt to write would meet this failure.
  platform::faults::fail_next("create", EIO);
  write_file_atomically_if_changed(target, "same", recording());
  struct stat after {};
  ASSERT_EQ(::stat(target.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  platform::faults::clear();

  write_file_atomically_if_changed(target, "changed", recording());
  EXPECT_EQ(read_file(target), "changed");
  write_file_atomically_if_changed(dir_ / "new/dir/file.md", "fresh", recording());
  EXPECT_EQ(read_file(dir_ / "new/dir/file.md"), "fresh");
}

// Many writers of one target and a reader that keeps reading it: every read
// sees one whole version, and no temporary file is left behind.
TEST_F(AtomicWriteRetry, ConcurrentWritersOfOneTargetNeverTearIt) {
  const fs::path target = dir_ / "queue.json";
  constexpr int kWriters = 8;
  constexpr int kWrites = 40;
  constexpr std::size_t kSize = 64 * 1024;
  write_file(target, std::string(kSize, 'a'));

  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    while (!done) {
      std::string text = read_file(target);
      ++reads;
      bool whole = text.size() == kSize && text.find_first_not_of(text[0]) == std::string::npos;
      if (!whole) ++torn;
    }
  });
  std::vector<std::thread> writers;
  std::atomic<int> failures{0};
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      const std::string content(kSize, static_cast<char>('b' + w));
      for (int i = 0; i < kWrites; ++i) {
        try {
          write_file_atomically(target, content);
        } catch (const std::exception&) {
          ++failures;
        }
      }
    });
  }
  for (auto& t : writers) t.join();
  done = true;
  reader.join();

  EXPECT_EQ(failures, 0);
  EXPECT_EQ(torn, 0);
  EXPECT_GT(reads, 0);
  EXPECT_EQ(folder_entries(dir_.path()), std::vector<fs::path>{"queue.json"});
}

}  // namespace
}  // namespace tessaly::paths
