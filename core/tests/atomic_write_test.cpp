// The atomic writer. layer-check: allow os in this file (it reads and sets mode bits)
#include "core/src/fs/atomic_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "core/src/error.h"
#include "platform/src/fault_injection.h"
#include "test_support.h"

namespace tessaly::fs {
namespace {
namespace stdfs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Every file in `dir` whose name ends in ".tmp".
std::vector<stdfs::path> temporaries(const stdfs::path& dir) {
  std::vector<stdfs::path> out;
  for (const auto& entry : stdfs::directory_iterator(dir)) {
    if (entry.path().string().ends_with(".tmp")) out.push_back(entry.path());
  }
  return out;
}

mode_t mode_of(const stdfs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST(AtomicWrite, CreatesAndReplacesContent) {
  TempDir dir;
  auto target = dir / "config.json";
  write_file_atomic(target, "first");
  EXPECT_EQ(read_file(target), "first");
  write_file_atomic(target, "second, longer than the first");
  EXPECT_EQ(read_file(target), "second, longer than the first");
  write_file_atomic(target, "");
  EXPECT_EQ(stdfs::file_size(target), 0u);
  EXPECT_TRUE(temporaries(dir.path()).empty());
}

TEST(AtomicWrite, CreatesMissingFolders) {
  TempDir dir;
  auto target = dir / "Notes/Photos/2024/05/beach.md";
  write_file_atomic(target, "---\ntitle: beach\n---\n");
  EXPECT_EQ(read_file(target), "---\ntitle: beach\n---\n");
}

TEST(AtomicWrite, KeepsPermissionsOrSetsThoseAsked) {
  TempDir dir;
  auto token = dir / "daemon.token";
  write_file_atomic(token, "secret",
                    {.permissions = stdfs::perms::owner_read | stdfs::perms::owner_write});
  EXPECT_EQ(mode_of(token), 0600u);
  write_file_atomic(token, "new secret");  // an existing file keeps its bits
  EXPECT_EQ(mode_of(token), 0600u);

  auto shared = dir / "shared.txt";
  write_file(shared, "old");
  ASSERT_EQ(::chmod(shared.c_str(), 0640), 0);
  write_file_atomic(shared, "new");
  EXPECT_EQ(mode_of(shared), 0640u);
}

TEST(AtomicWrite, LongFileNamesStillFitTheirTemporary) {
  TempDir dir;
  // 250 bytes: the name plus ".xxxxxxxx.tmp" would pass the 255-byte limit.
  std::string name(246, 'n');
  name += "é.md";
  write_file_atomic(dir / name, "content");
  EXPECT_EQ(read_file(dir / name), "content");
  EXPECT_TRUE(temporaries(dir.path()).empty());
}

// Writers race on one target while a reader keeps reading it: every read
// must be one whole payload, and the end state one whole payload with no
// temporary file left.
TEST(AtomicWrite, ConcurrentWritersNeverTearTheFile) {
  TempDir dir;
  auto target = dir / "state.json";
  constexpr int kWriters = 8;
  constexpr int kRounds = 20;
  std::set<std::string> payloads;
  for (int w = 0; w < kWriters; ++w)
    payloads.insert(std::string(64 * 1024 + w, static_cast<char>('a' + w)));
  write_file_atomic(target, *payloads.begin());

  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!done) {
      if (payloads.count(read_file(target)) == 0) ++torn;
    }
  });
  std::vector<std::thread> writers;
  std::atomic<int> failures{0};
  for (const auto& payload : payloads) {
    writers.emplace_back([&, payload] {
      for (int r = 0; r < kRounds; ++r) {
        try {
          write_file_atomic(target, payload);
        } catch (const Error& e) {
          ADD_FAILURE() << e.chain();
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
  EXPECT_EQ(payloads.count(read_file(target)), 1u);
  EXPECT_TRUE(temporaries(dir.path()).empty());
}

TEST(AtomicWrite, FailedStepKeepsOldContentAndLeavesNoTemporary) {
  struct Case {
    const char* operation;
    int error;
  };
  const Case cases[] = {{"create", EACCES}, {"write", ENOSPC}, {"fsync", EIO}, {"rename", EBUSY}};
  for (const auto& c : cases) {
    platform::faults::ClearOnExit disarm;
    TempDir dir;
    auto target = dir / "notes.md";
    write_file(target, "old content");
    platform::faults::fail_next(c.operation, c.error);
    try {
      write_file_atomic(target, "new content");
      ADD_FAILURE() << c.operation << ": no error";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(target.string()), std::string::npos) << e.what();
      EXPECT_NE(e.chain().find(std::strerror(c.error)), std::string::npos) << e.chain();
    }
    EXPECT_EQ(read_file(target), "old content") << c.operation;
    EXPECT_TRUE(temporaries(dir.path()).empty()) << c.operation;
    // The next write goes through: nothing was left half done.
    write_file_atomic(target, "new content");
    EXPECT_EQ(read_file(target), "new content") << c.operation;
  }
}

TEST(AtomicWrite, FolderFlushFailureIsReportedAfterTheReplace) {
  platform::faults::ClearOnExit disarm;
  TempDir dir;
  auto target = dir / "notes.md";
  write_file(target, "old content");
  platform::faults::fail_next("fsync_dir", EIO);
  EXPECT_THROW(write_file_atomic(target, "new content"), Error);
  EXPECT_EQ(read_file(target), "new content");
  EXPECT_TRUE(temporaries(dir.path()).empty());
}

TEST(AtomicWrite, RealFailuresNameThePath) {
  TempDir dir;
  // A folder in the target's place: the rename cannot replace it.
  auto folder_target = dir / "taken";
  stdfs::create_directory(folder_target);
  try {
    write_file_atomic(folder_target, "x");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(e.chain().find(folder_target.string()), std::string::npos) << e.chain();
    EXPECT_NE(e.chain().find(std::strerror(EISDIR)), std::string::npos) << e.chain();
  }
  EXPECT_TRUE(stdfs::is_directory(folder_target));
  EXPECT_TRUE(temporaries(dir.path()).empty());

  // A file where a parent folder should be.
  write_file(dir / "plain", "x");
  EXPECT_THROW(write_file_atomic(dir / "plain" / "child.md", "x"), Error);
  EXPECT_THROW(write_file_atomic(dir / "sub/", "x"), Error);
}

}  // namespace
}  // namespace tessaly::fs
