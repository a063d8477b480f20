// Requeue of photos whose captioning was cut off.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "core-lib/src/notes/asset_note.h"
#include "core-lib/src/notes/requeue.h"
#include "platform/src/fault_injection.h"
#include "platform/src/system.h"
#include "tests/support/test_support.h"

namespace tessaly::notes {
namespace {

using models::asset::AssetStatus;
using models::asset::VisualStatus;
using testing::read_file;
using testing::write_file;

class Requeue : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  std::filesystem::path index_ = dir_ / "registry.db";

  // Notes listed in the index as captioning.
  void list(const std::vector<std::filesystem::path>& notes) {
    SQLite::Database db(index_.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("CREATE TABLE IF NOT EXISTS registry_items (file_path TEXT, visual_status TEXT)");
    db.exec("INSERT INTO registry_items VALUES ('elsewhere.md', 'done')");
    for (const auto& n : notes) {
      SQLite::Statement ins(db, "INSERT INTO registry_items VALUES (?, 'processing')");
      ins.bind(1, n.string());
      ins.exec();
    }
  }
  std::filesystem::path note(const std::string& name, const std::string& text) {
    auto p = dir_ / name;
    write_file(p, text);
    return p;
  }
  std::vector<std::string> leftovers() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      auto name = e.path().filename().string();
      if (name.find("tmp") != std::string::npos) out.push_back(name);
    }
    return out;
  }
};

TEST_F(Requeue, RewritesStalledNotesAsPending) {
  auto stalled = note("stalled.md",
                      "---\nstatus: processing\nvisual_status: processing\naudio_status: done\n"
                      "lock: elsewhere:1:100\ntags:\n- trip\nlatitude: 0.0\nlongitude: 0\n---\n\n"
                      "Body\n\n## Transcription\n\nhello there\n\n\n");
  auto already_done = note("done.md", "---\nstatus: done\nvisual_status: done\n---\n");
  list({stalled, already_done});

  auto report = requeue_stalled_captions(index_);
  EXPECT_EQ(report.requeued, 2u);
  EXPECT_TRUE(report.failed.empty());
  EXPECT_EQ(read_file(stalled),
            "---\nstatus: pending\nvisual_status: pending\naudio_status: done\n"
            "transcription: hello there\nno_location: true\ntags:\n- trip\n---\n\n"
            "Body\n\n## Transcription\n\nhello there\n");
  EXPECT_EQ(read_file(already_done), "---\nstatus: pending\nvisual_status: pending\n---\n");
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(Requeue, LeavesHeldInvalidAndMissingNotesAlone) {
  const std::string host = platform::host_name();
  const std::string held_text =
      "---\nstatus: processing\nvisual_status: processing\nlock: " + host + ":" +
      std::to_string(getppid()) + ":1\n---\n";
  auto held = note("held.md", held_text);
  // pid 0 names no process: its lock was left behind
  auto orphan =
      note("orphan.md",
           "---\nstatus: processing\nvisual_status: processing\nlock: " + host + ":0:1\n---\n");
  const std::string broken_text = "---\nvisual_status: processing\n---\n";  // no status
  auto broken = note("broken.md", broken_text);
  list({held, orphan, broken, dir_ / "missing.md"});

  auto report = requeue_stalled_captions(index_);
  EXPECT_EQ(report.requeued, 1u);
  EXPECT_TRUE(report.failed.empty());
  EXPECT_EQ(read_file(held), held_text);
  EXPECT_EQ(read_file(broken), broken_text);
  EXPECT_EQ(read_file(orphan), "---\nstatus: pending\nvisual_status: pending\n---\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing.md"));
}

TEST_F(Requeue, KeepsTheWholeBodyWhateverLineClosesTheBlock) {
  const std::string body = "Part one\n\n---\n\nPart two\n---\nPart three\n";
  struct Row {
    std::string name, text;
    bool requeued;
  };
  const std::string yaml = "status: processing\nvisual_status: processing\n";
  const Row rows[] = {
      {"plain.md", "---\n" + yaml + "---\n" + body, true},
      {"longer.md", "---\n" + yaml + "-----\n" + body, true},
      {"words.md", "---\n" + yaml + "--- end of record\n" + body, true},
      {"bom.md", "\xEF\xBB\xBF---\n" + yaml + "-----\n" + body, true},
      // YAML's own end of document is no closing line: the block would run
      // into the body, so the note is left as it is.
      {"dots.md", "---\n" + yaml + "...\n" + body, false},
  };
  std::vector<std::filesystem::path> paths;
  for (const auto& r : rows) paths.push_back(note(r.name, r.text));
  list(paths);
  requeue_stalled_captions(index_);
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    const std::string after = read_file(paths[i]);
    if (!rows[i].requeued) {
      EXPECT_EQ(after, rows[i].text);
      continue;
    }
    EXPECT_NE(after.find("\n" + body), std::string::npos) << after;
    auto record = parse_asset_frontmatter(after);
    EXPECT_EQ(record.status, AssetStatus::Pending);
    EXPECT_EQ(record.visual_status, VisualStatus::Pending);
  }
  EXPECT_EQ(read_file(paths[0]), "---\nstatus: pending\nvisual_status: pending\n---\n\n" + body);

  // A CR LF note keeps its line breaks in the body.
  std::string crlf_body;
  for (char c : body) crlf_body += c == '\n' ? std::string("\r\n") : std::string(1, c);
  auto crlf = note("crlf.md",
                   "---\r\nstatus: processing\r\nvisual_status: processing\r\n---\r\n" + crlf_body);
  list({crlf});
  requeue_stalled_captions(index_);
  EXPECT_EQ(read_file(crlf), "---\nstatus: pending\nvisual_status: pending\n---\n\n" +
                                 crlf_body.substr(0, crlf_body.size() - 2) + "\n");
}

TEST_F(Requeue, ReportsNotesItCouldNotReadOrWrite) {
  const std::string text = "---\nstatus: processing\nvisual_status: processing\n---\n";
  auto unwritable = note("unwritable.md", text);
  std::filesystem::create_directory(dir_ / "unreadable.md");
  list({unwritable, dir_ / "unreadable.md"});

  platform::faults::ClearOnExit clear;
  platform::faults::fail_next("rename", EIO);
  auto report = requeue_stalled_captions(index_);
  EXPECT_EQ(report.requeued, 0u);
  EXPECT_EQ(report.failed,
            (std::vector<std::string>{unwritable.string(), (dir_ / "unreadable.md").string()}));
  EXPECT_EQ(read_file(unwritable), text);
  EXPECT_TRUE(leftovers().empty());

  // Once the disk behaves, a second pass finishes the job.
  report = requeue_stalled_captions(index_);
  EXPECT_EQ(report.requeued, 1u);
  EXPECT_EQ(report.failed.size(), 1u);
}

TEST_F(Requeue, NothingStalledTouchesNothing) {
  auto fine = note("fine.md", "---\nstatus: processing\nvisual_status: processing\n---\n");
  list({});
  auto before = std::filesystem::last_write_time(fine);
  EXPECT_EQ(requeue_stalled_captions(index_).requeued, 0u);
  EXPECT_EQ(std::filesystem::last_write_time(fine), before);
}

TEST_F(Requeue, AnIndexThatCannotBeOpenedIsAnError) {
  try {
    requeue_stalled_captions(dir_ / "absent.db");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("Failed to list stalled captions"), std::string::npos);
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "absent.db"));  // read-only: not created
}

}  // namespace
}  // namespace tessaly::notes
