// The queued-notes file: loading, refreshing targets, moving an unreadable
// file aside instead of losing it; and settling spoken answers.
#include <gtest/gtest.h>

#include "core-lib/src/notes/queued_notes.h"
#include "core/src/clock.h"
#include "core/src/log.h"
#include "core/src/serial/rfc3339.h"
#include "test_support.h"

namespace tessaly::notes {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

bool no_change(QueuedNote&) {
  return false;
}

std::vector<fs::path> entries(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

class QueuedNotes : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  fs::path file_ = dir_ / "queued-notes.json";
  ManualClock clock_{*serial::parse_rfc3339("2025-03-04T05:06:07Z")};
  ScopedClock use_clock_{clock_};
};

TEST_F(QueuedNotes, MissingFileGivesAnEmptyListAndCreatesNothing) {
  EXPECT_TRUE(load_queued_notes(file_, no_change).empty());
  EXPECT_TRUE(entries(dir_.path()).empty());
}

TEST_F(QueuedNotes, NotesKeepEveryKeyInOrder) {
  write_file(file_, R"([{"id":"n1","text":"hi","target":{"kind":"studio","name":"Ops"},"z":1},
                        {"b":2,"a":1}])");
  auto notes = load_queued_notes(file_, no_change);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].json,
            R"({"id":"n1","text":"hi","target":{"kind":"studio","name":"Ops"},"z":1})");
  EXPECT_EQ(notes[1].json, R"({"b":2,"a":1})");

  write_queued_notes(dir_ / "out/q.json", notes);
  EXPECT_EQ(read_file(dir_ / "out/q.json"),
            "[\n  {\n    \"id\": \"n1\",\n    \"text\": \"hi\",\n    \"target\": {\n      "
            "\"kind\": \"studio\",\n      \"name\": \"Ops\"\n    },\n    \"z\": 1\n  },\n  {\n    "
            "\"b\": 2,\n    \"a\": 1\n  }\n]");
  EXPECT_EQ(load_queued_notes(dir_ / "out/q.json", no_change), notes);
}

TEST_F(QueuedNotes, ChangedTargetsAreWrittenBackOnce) {
  write_file(file_, R"([{"target":"old"},{"target":"kept"}])");
  int calls = 0;
  auto notes = load_queued_notes(file_, [&](QueuedNote& n) {
    ++calls;
    if (n.json != R"({"target":"old"})") return false;
    n.json = R"({"target":"new"})";
    return true;
  });
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(notes[0].json, R"({"target":"new"})");
  EXPECT_EQ(load_queued_notes(file_, no_change), notes);
  // Unchanged notes leave the file as it was.
  write_file(file_, R"([{"target":"x"}])");
  load_queued_notes(file_, no_change);
  EXPECT_EQ(read_file(file_), R"([{"target":"x"}])");
}

// What cannot be read is moved aside, with a warning, so the next write of
// the queue does not destroy notes that might still be recovered.
TEST_F(QueuedNotes, AnUnreadableFileIsMovedAsideNotEmptied) {
  struct Case {
    const char* name;
    std::optional<std::string> content;  // none: a folder in the file's place
  };
  for (const Case& c :
       {Case{"not json", std::string("[{\"id\": \"n1\", ")},
        Case{"not an array", std::string(R"({"id": "n1"})")},
        Case{"not objects", std::string(R"([{"id": "n1"}, 3])")},
        Case{"nested past any note's depth",
             "[{\"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}]"},
        Case{"not UTF-8", std::string("[{\"id\": \"caf\xe9\"}]")},
        Case{"a folder", std::nullopt}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_.path());
    fs::create_directories(dir_.path());
    if (c.content) {
      write_file(file_, *c.content);
    } else {
      fs::create_directories(file_);
    }
    log::Capture capture;
    EXPECT_TRUE(load_queued_notes(file_, no_change).empty());
    const fs::path aside = dir_ / "queued-notes.json.unreadable-20250304T050607Z";
    EXPECT_EQ(entries(dir_.path()), std::vector<fs::path>{aside.filename()});
    if (c.content) EXPECT_EQ(read_file(aside), *c.content);
    EXPECT_EQ(capture.find(spdlog::level::warn, "cannot be read").size(), 1u);

    // A second bad file in the same second gets its own name.
    write_file(file_, "garbage");
    load_queued_notes(file_, no_change);
    EXPECT_TRUE(fs::exists(dir_ / "queued-notes.json.unreadable-20250304T050607Z-2"));
    EXPECT_TRUE(fs::exists(aside));
  }
}

TEST(SpokenAnswers, SettledWithTheQueueAndTheVaultFolder) {
  testing::TempDir cache;
  std::optional<std::string> seen_vault;
  fs::path seen_queue;
  bool answer = settle_recording_answers(
      cache.path(), std::string("/home/ann/Vault"), "/rec/a.m4a", std::string("words"),
      [&](const fs::path& queue, const std::optional<std::string>& vault, const std::string& rec,
          const std::optional<std::string>& transcript) {
        seen_queue = queue;
        seen_vault = vault;
        EXPECT_EQ(rec, "/rec/a.m4a");
        EXPECT_EQ(transcript, "words");
        return false;
      });
  EXPECT_FALSE(answer);
  EXPECT_EQ(seen_queue, cache / "spoken-answers.json");
  EXPECT_EQ(seen_vault, "/home/ann/Vault");

  // A configuration that cannot be read still settles, without a vault folder.
  EXPECT_TRUE(settle_recording_answers(cache.path(), std::nullopt, "/rec/a.m4a", std::nullopt,
                                       [&](const fs::path&, const std::optional<std::string>& v,
                                           const std::string&, const std::optional<std::string>&) {
                                         seen_vault = v;
                                         return true;
                                       }));
  EXPECT_EQ(seen_vault, std::nullopt);
}

// Each queue file has its own list, loaded once.
TEST(QueuedNoteList, OneListPerFileLoadedOnFirstUse) {
  testing::TempDir cache;
  const fs::path first = queued_notes_path(cache / "one");
  const fs::path second = queued_notes_path(cache / "two");
  EXPECT_EQ(first, cache / "one/queued-notes.json");
  write_file(first, R"([{"id":"n1"}])");
  EXPECT_EQ(queued_notes_snapshot(first), std::vector<QueuedNote>{{R"({"id":"n1"})"}});
  EXPECT_TRUE(queued_notes_snapshot(second).empty());
  with_queued_notes(second, [](std::vector<QueuedNote>& notes) { notes.push_back({"{}"}); });
  write_file(first, "[]");  // not read again
  EXPECT_EQ(queued_notes_snapshot(first).size(), 1u);
  EXPECT_EQ(queued_notes_snapshot(second).size(), 1u);
}

}  // namespace
}  // namespace tessaly::notes
