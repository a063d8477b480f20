// The atomic writer. layer-check: allow os in this file (it reads and sets mode bits)
#include "core/src/files/atomic_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "core/src/error.h"
#include "core/src/quote.h"
#include "platform/src/fault_injection.h"
#include "test_support.h"

namespace tessaly::files {
namespace {
namespace stdfs = std::filesystem;
using namespace std::chrono_literals;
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

std::vector<stdfs::path> folder_entries(const stdfs::path& dir) {
  std::vector<stdfs::path> out;
  for (const auto& e : stdfs::directory_iterator(dir)) out.push_back(e.path().filename());
  return out;
}

// Options whose rename pauses are recorded in `pauses` instead of slept.
AtomicWriteOptions recording(std::vector<std::chrono::milliseconds>& pauses) {
  AtomicWriteOptions o;
  o.retry.pause = [&pauses](std::chrono::milliseconds d) { pauses.push_back(d); };
  return o;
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
  EXPECT_EQ(folder_entries(dir.path()), std::vector<stdfs::path>{"config.json"});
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
  using Step = AtomicWriteError::Step;
  struct Case {
    const char* operation;
    int error;
    int count;  // how many calls fail
    Step step;
    std::vector<std::chrono::milliseconds> pauses;
  };
  const Case cases[] = {
      {"create", EACCES, 1, Step::Write, {}},
      {"write", ENOSPC, 1, Step::Write, {}},
      {"fsync", EIO, 1, Step::Write, {}},
      // A rename that fails for good is not retried; a refused one is, until
      // the attempts run out.
      {"rename", EIO, 1, Step::Rename, {}},
      {"rename", EXDEV, 1, Step::Rename, {}},
      {"rename", EBUSY, 5, Step::Rename, {60ms, 120ms, 180ms, 240ms}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.operation) + " " + std::strerror(c.error));
    platform::faults::ClearOnExit disarm;
    TempDir dir;
    auto target = dir / "notes.md";
    write_file(target, "old content");
    std::vector<std::chrono::milliseconds> pauses;
    platform::faults::fail_next(c.operation, c.error, c.count);
    try {
      write_file_atomic(target, "new content", recording(pauses));
      ADD_FAILURE() << "no error";
    } catch (const AtomicWriteError& e) {
      EXPECT_EQ(e.step(), c.step);
      EXPECT_NE(std::string(e.what()).find(target.string()), std::string::npos) << e.what();
      EXPECT_NE(e.chain().find(std::strerror(c.error)), std::string::npos) << e.chain();
    }
    EXPECT_EQ(pauses, c.pauses);
    EXPECT_EQ(read_file(target), "old content");
    EXPECT_EQ(folder_entries(dir.path()), std::vector<stdfs::path>{"notes.md"});
    // The next write goes through: nothing was left half done.
    write_file_atomic(target, "new content");
    EXPECT_EQ(read_file(target), "new content");
  }
}

TEST(AtomicWrite, ErrorsShowTheExactBytesOfThePath) {
  TempDir dir;
  write_file(dir / "plain", "x");
  const auto target = dir / "plain" / "line\nbreak \"1\".md";
  try {
    write_file_atomic(target, "x");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    const std::string what = e.what();
    EXPECT_EQ(what, "Failed to write " + quoted_form(target));
    EXPECT_NE(what.find("line\\nbreak \\\"1\\\".md\""), std::string::npos) << what;
  }
}

// A target that another program holds for a while: its renames are refused.
class AtomicWriteRetry : public ::testing::Test {
 protected:
  AtomicWriteRetry() { write_file(target_, "old"); }
  platform::faults::ClearOnExit disarm_;
  TempDir dir_;
  stdfs::path target_ = dir_ / "data.json";
  std::vector<std::chrono::milliseconds> pauses_;
};

TEST_F(AtomicWriteRetry, RefusedRenamesAreRetriedWithGrowingPauses) {
  platform::faults::fail_next("rename", EACCES, 2);
  write_file_atomic(target_, "new", recording(pauses_));
  EXPECT_EQ(read_file(target_), "new");
  EXPECT_EQ(pauses_, (std::vector<std::chrono::milliseconds>{60ms, 120ms}));
  EXPECT_EQ(folder_entries(dir_.path()), std::vector<stdfs::path>{"data.json"});
}

TEST_F(AtomicWriteRetry, ATargetThatStaysHeldSaysHowOftenItWasTried) {
  platform::faults::fail_next("rename", EACCES, 5);
  try {
    write_file_atomic(target_, "new", recording(pauses_));
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    ASSERT_EQ(e.messages().size(), 3u) << e.chain();
    EXPECT_EQ(e.messages()[1],
              "could not replace \"" + target_.string() +
                  "\" after 5 attempts \u2014 on Windows this is usually another process holding "
                  "the file open (antivirus, a search indexer, a sync agent); the original is "
                  "unchanged");
    EXPECT_NE(e.chain().find("Permission denied"), std::string::npos) << e.chain();
  }
  EXPECT_EQ(pauses_.size(), 4u);
  EXPECT_EQ(read_file(target_), "old");
  EXPECT_EQ(folder_entries(dir_.path()), std::vector<stdfs::path>{"data.json"});
}

TEST_F(AtomicWriteRetry, OneAttemptGivesTheRefusalAsItIs) {
  platform::faults::fail_next("rename", EACCES, 1);
  AtomicWriteOptions once = recording(pauses_);
  once.retry.attempts = 1;
  try {
    write_file_atomic(target_, "new", once);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.chain().find("attempts"), std::string::npos) << e.chain();
  }
  EXPECT_TRUE(pauses_.empty());
  EXPECT_EQ(read_file(target_), "old");
}

TEST(AtomicWrite, UnchangedContentLeavesTheFileAlone) {
  platform::faults::ClearOnExit disarm;
  TempDir dir;
  auto target = dir / "card.md";
  write_file(target, "same");
  struct stat before {};
  ASSERT_EQ(::stat(target.c_str(), &before), 0);
  // Any attempt to write would meet this failure.
  platform::faults::fail_next("create", EIO);
  EXPECT_FALSE(write_file_atomic_if_changed(target, "same"));
  struct stat after {};
  ASSERT_EQ(::stat(target.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  platform::faults::clear();

  // A longer or shorter file, or one with a different byte, is rewritten.
  for (const char* content : {"same but longer", "sam", "Same", ""}) {
    EXPECT_TRUE(write_file_atomic_if_changed(target, content)) << content;
    EXPECT_EQ(read_file(target), content);
  }
  EXPECT_FALSE(write_file_atomic_if_changed(target, ""));
  EXPECT_TRUE(write_file_atomic_if_changed(dir / "new/dir/file.md", "fresh"));
  EXPECT_EQ(read_file(dir / "new/dir/file.md"), "fresh");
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
  // Trying again would not help, so there is no pause.
  auto folder_target = dir / "taken";
  stdfs::create_directory(folder_target);
  std::vector<std::chrono::milliseconds> pauses;
  try {
    write_file_atomic(folder_target, "x", recording(pauses));
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(e.chain().find(folder_target.string()), std::string::npos) << e.chain();
    EXPECT_NE(e.chain().find(std::strerror(EISDIR)), std::string::npos) << e.chain();
  }
  EXPECT_TRUE(pauses.empty());
  EXPECT_TRUE(stdfs::is_directory(folder_target));
  EXPECT_TRUE(temporaries(dir.path()).empty());

  // A file where a parent folder should be: refused before anything is written.
  write_file(dir / "plain", "x");
  try {
    write_file_atomic(dir / "plain" / "child.md", "x");
    ADD_FAILURE() << "no error";
  } catch (const AtomicWriteError& e) {
    EXPECT_EQ(e.step(), AtomicWriteError::Step::Prepare);
    EXPECT_NE(e.chain().find("Failed to create the folder"), std::string::npos) << e.chain();
  }
  EXPECT_EQ(read_file(dir / "plain"), "x");
  EXPECT_THROW(write_file_atomic(dir / "sub/", "x"), Error);
}

// The shape by which the start-up sweep knows our temporaries from a
// person's own files.
TEST(AtomicWrite, TemporaryNamesAreKnownByTheirShape) {
  const std::string long_name(242, 'n');  // what the writer keeps of a long name
  const std::pair<std::string, bool> rows[] = {
      {"note.md.k3j9x2m1.tmp", true},
      {"queued-notes.json.0a1b2c3d.tmp", true},
      {"x.1aaaaaaa.tmp", true},
      {".gitignore.z9y8x7w6.tmp", true},
      {long_name + ".a1b2c3d4.tmp", true},
      {"notes.tmp", false},
      {".k3j9x2m1.tmp", false},          // no name before it
      {"note.md.k3j9x2m.tmp", false},    // seven
      {"note.md.k3j9x2m12.tmp", false},  // nine
      {"note.md.K3J9X2M1.tmp", false},   // capitals
      {"note.md.k3j9-2m1.tmp", false},
      {"note.md-k3j9x2m1.tmp", false},
      {"note.md.k3j9x2m1.TMP", false},
      {"note.md.k3j9x2m1.tmp.bak", false},
      {"note.md.k3j9x2m1.temp", false},
      {"notes.personal.tmp", false},  // a word
      {"plan.20240101.tmp", false},   // a date
      {"report.final.tmp", false},
  };
  for (const auto& [name, ours] : rows) EXPECT_EQ(is_atomic_write_temporary(name), ours) << name;
}

}  // namespace
}  // namespace tessaly::files
