// Record notes: front matter read as an ordered mapping and written back
// whole, keeping keys the writer does not know.
#include "core-lib/src/notes/record_note.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/src/error.h"
#include "tests/support/test_support.h"

namespace tessaly::notes {
namespace {

namespace fs = std::filesystem;
using serial::YamlValue;
using testing::read_file;
using testing::write_file;

std::vector<std::string> keys_of(const YamlValue& mapping) {
  std::vector<std::string> out;
  for (const auto& [k, v] : mapping.entries()) out.push_back(k);
  return out;
}

std::string text_of(const YamlValue& mapping, std::string_view key) {
  const YamlValue* v = mapping.find(key);
  return v && v->as_string() ? *v->as_string() : "<none>";
}

// Notes a reader cannot take a mapping from, and that a writer must leave be.
const std::pair<const char*, std::string> kUnreadable[] = {
    {"no block", "Just a few words the person wrote.\n"},
    {"list", "---\n- a\n- b\n---\n\nbody\n"},
    {"scalar", "---\nhello\n---\n\nbody\n"},
    {"broken yaml", "---\nstatus: [open\nphase: x\n---\n\nbody\n"},
    {"not utf-8", "---\nstatus: \xff\xfe\n---\n\nbody\n"},
};

TEST(RecordNote, ReadsAsEmptyWhateverGoesWrong) {
  testing::TempDir dir;
  EXPECT_TRUE(read_frontmatter_record(dir / "missing.md").entries().empty());
  write_file(dir / "empty.md", "");
  EXPECT_TRUE(read_frontmatter_record(dir / "empty.md").entries().empty());
  EXPECT_TRUE(read_frontmatter_record(dir.path()).entries().empty()) << "a folder";
  for (const auto& [name, text] : kUnreadable) {
    write_file(dir / "n.md", text);
    YamlValue m = read_frontmatter_record(dir / "n.md");
    EXPECT_TRUE(m.is_mapping()) << name;
    EXPECT_TRUE(m.entries().empty()) << name;
  }
}

TEST(RecordNote, ReadsThroughByteOrderMarkAndCrlf) {
  testing::TempDir dir;
  write_file(dir / "a.md", "\xEF\xBB\xBF---\nstatus: open\nperiod: '2024'\n---\n\nbody\n");
  write_file(dir / "b.md", "---\r\nstatus: open\r\nperiod: '2024'\r\n---\r\n\r\nbody\r\n");
  for (const char* name : {"a.md", "b.md"}) {
    YamlValue m = read_frontmatter_record(dir / name);
    EXPECT_EQ(keys_of(m), (std::vector<std::string>{"status", "period"})) << name;
    EXPECT_EQ(text_of(m, "period"), "2024") << name;
  }
}

TEST(RecordNote, RewriteKeepsOtherKeysInPlaceAndAppendsNewOnes) {
  testing::TempDir dir;
  const fs::path note = dir / "run.md";
  write_file(note,
             "---\nperiod: '2024-03'\nstatus: open\n# the person's own note\n"
             "accountant: Mia\nsteps:\n  - gather\n  - check\n---\n\nold body\n");
  YamlValue m = read_frontmatter_record(note);
  set_frontmatter_key(m, "status", YamlValue::text("closed"));
  set_frontmatter_key(m, "closed_via", YamlValue::text("letter"));
  write_note_with_frontmatter(note, m, "Period-close run state.");

  YamlValue back = read_frontmatter_record(note);
  EXPECT_EQ(keys_of(back),
            (std::vector<std::string>{"period", "status", "accountant", "steps", "closed_via"}));
  EXPECT_EQ(text_of(back, "status"), "closed");
  EXPECT_EQ(back.find("steps")->items().size(), 2u);
  const std::string text = read_file(note);
  EXPECT_EQ(text.substr(0, 4), "---\n");
  EXPECT_TRUE(text.ends_with("---\n\nPeriod-close run state.\n")) << text;
  // The person's own comment line stays with the entry it stood before.
  EXPECT_NE(text.find("# the person's own note\naccountant: Mia\n"), std::string::npos) << text;
}

TEST(RecordNote, LayoutAroundTheBodyAndMissingFolders) {
  testing::TempDir dir;
  const fs::path note = dir / "Notes" / "bookkeeping" / "2024" / "run.md";
  YamlValue m = YamlValue::mapping();
  set_frontmatter_key(m, "period", YamlValue::text("2024"));
  write_note_with_frontmatter(note, m, "line one\nline two\n");
  const std::string text = read_file(note);
  EXPECT_TRUE(text.starts_with("---\n")) << text;
  EXPECT_TRUE(text.ends_with("\n---\n\nline one\nline two\n\n")) << text;
  EXPECT_EQ(text_of(read_frontmatter_record(note), "period"), "2024");
}

TEST(RecordNote, FolderThatCannotBeMadeIsReported) {
  testing::TempDir dir;
  write_file(dir / "Notes", "a file where the folder should be");
  YamlValue m = YamlValue::mapping();
  set_frontmatter_key(m, "status", YamlValue::text("open"));
  try {
    write_note_with_frontmatter(dir / "Notes" / "2024" / "run.md", m, "body");
    ADD_FAILURE() << "written";
  } catch (const Error& e) {
    EXPECT_TRUE(e.chain().starts_with("Failed to create")) << e.chain();
  }
  EXPECT_EQ(read_file(dir / "Notes"), "a file where the folder should be");
}

TEST(RecordNote, RefusesToReplaceANoteItCannotRead) {
  testing::TempDir dir;
  const fs::path note = dir / "line.md";
  YamlValue m = YamlValue::mapping();
  set_frontmatter_key(m, "status", YamlValue::text("open"));
  for (const auto& [name, text] : kUnreadable) {
    write_file(note, text);
    try {
      write_note_with_frontmatter(note, m, "body");
      ADD_FAILURE() << name << ": written";
    } catch (const Error& e) {
      EXPECT_NE(e.chain().find("Refusing to overwrite"), std::string::npos) << e.chain();
      EXPECT_NE(e.chain().find("line.md"), std::string::npos) << e.chain();
    }
    EXPECT_EQ(read_file(note), text) << name;
    EXPECT_THROW(update_record_note(note, [](YamlValue&) { return std::string("b"); }), Error)
        << name;
    EXPECT_EQ(read_file(note), text) << name;
  }
  // A blank file holds nothing to lose.
  write_file(note, "\n");
  write_note_with_frontmatter(note, m, "body");
  EXPECT_EQ(text_of(read_frontmatter_record(note), "status"), "open");
}

TEST(RecordNote, ReplacesTheFileRatherThanWritingIntoIt) {
  // A reader that opened the old file (here: a second link to it) keeps the
  // old note whole instead of seeing a half-written one.
  testing::TempDir dir;
  const fs::path note = dir / "run.md";
  const std::string old_text = "---\nstatus: open\n---\n\nbody\n";
  write_file(note, old_text);
  fs::create_hard_link(note, dir / "held.md");
  YamlValue m = read_frontmatter_record(note);
  set_frontmatter_key(m, "status", YamlValue::text("closed"));
  write_note_with_frontmatter(note, m, "body");
  EXPECT_EQ(read_file(dir / "held.md"), old_text);
  EXPECT_EQ(text_of(read_frontmatter_record(note), "status"), "closed");
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_FALSE(entry.path().string().ends_with(".tmp")) << entry.path();
}

TEST(RecordNote, ConcurrentUpdatesOfOneNoteLoseNothing) {
  testing::TempDir dir;
  const fs::path note = dir / "line.md";
  constexpr int kThreads = 6, kEach = 8;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        // Through a path spelled differently, so the lock goes by the note.
        fs::path p = (t % 2) ? dir.path() / "." / "line.md" : note;
        update_record_note(p, [&](YamlValue& m) {
          set_frontmatter_key(m, "k" + std::to_string(t) + "_" + std::to_string(i),
                              YamlValue::text("v"));
          return std::string("Bookkeeping line item.");
        });
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(read_frontmatter_record(note).entries().size(), std::size_t{kThreads * kEach});
}

}  // namespace
}  // namespace tessaly::notes
