// Vault file utilities: relative path texts, voice note rows, rollup lock keys.
#include <gtest/gtest.h>

#include <atomic>
#include <set>

#include "core-lib/src/paths/vault_files.h"
#include "test_support.h"

namespace tessaly::paths {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

TEST(VaultRelativePath, Table) {
  struct Row {
    const char* base;
    const char* path;
    const char* rel;
  };
  const Row rows[] = {
      {"C:/Vault", "C:\\Vault\\Notes\\a.md", "Notes/a.md"},
      {"c:/vault", "C:/vault/x.md", "x.md"},
      {"c:/vault", "C:/Vault/x.md", "C:/Vault/x.md"},  // only the drive ignores case
      {"C:/Vault", "D:\\Other\\b.md", "D:/Other/b.md"},
      {"C:/Vault", "C:/Vault", ""},
      {"/home/ann/vault/", "/home/ann/vault/Notes/a.md", "Notes/a.md"},
      {"/home/ann/vault", "/home/ann/vault2/a.md", "/home/ann/vault2/a.md"},
      {"/home/ann/vault", "/home/ann/vault/./Notes//a.md", "Notes/a.md"},
      {"vault", "/vault/a.md", "/vault/a.md"},
      {"/v",
       "/v/a\xff"
       "b.md",
       "a\xEF\xBF\xBD"
       "b.md"},  // bytes that are not UTF-8
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.base) + " | " + r.path);
    EXPECT_EQ(vault_relative_path(r.base, r.path), r.rel);
  }
}

// What a caller builds from a note; the registry index builds its own rows.
struct NoteRow {
  fs::path file_path;
  std::string item_type;
};

TEST(VoiceNoteRows, EveryNoteUnderVoiceFoldersInOrder) {
  testing::TempDir dir;
  const fs::path r = dir / "Registry";
  for (int i = 0; i < 30; ++i)
    write_file(r / "ann/local/pc/voice/2024" / (std::to_string(i) + ".md"), "x");
  write_file(r / "ann/local/pc/voice/bad.md", "no front matter");
  write_file(r / "ann/local/pc/photos/p.md", "x");

  std::atomic<int> built{0};
  auto rows = voice_note_rows<NoteRow>(r, [&](const fs::path& note) -> std::optional<NoteRow> {
    ++built;
    if (note.filename() == "bad.md") return std::nullopt;
    if (note.filename() == "13.md") throw std::runtime_error("unreadable");
    return NoteRow{note, "voice_memo"};
  });
  EXPECT_EQ(built, 31);
  ASSERT_EQ(rows.size(), 29u);
  std::set<fs::path> names;
  for (const auto& row : rows) names.insert(row.file_path.filename());
  EXPECT_EQ(names.count("bad.md"), 0u);
  EXPECT_EQ(names.count("13.md"), 0u);
  EXPECT_EQ(names.count("p.md"), 0u);
}

TEST(VoiceNoteRows, NoVoiceFolderReadsNothing) {
  testing::TempDir dir;
  write_file(dir / "Registry/ann/photos/a.md", "x");
  bool called = false;
  EXPECT_TRUE(voice_note_rows<NoteRow>(dir / "Registry", [&](const fs::path&) {
                called = true;
                return std::optional<NoteRow>();
              }).empty());
  EXPECT_FALSE(called);
}

TEST(RollupLock, KeysMatchExactlyAndOthersAreKept) {
  auto fm = read_rollup_lock_frontmatter(
      "type: day\nLock: host:1:2\nrollup_status: done\nlock_acquired_at: '2024'\nnotes: [a, b]\n");
  EXPECT_EQ(fm.type, "day");
  EXPECT_EQ(fm.rollup_status, "done");
  EXPECT_EQ(fm.lock, std::nullopt);
  EXPECT_EQ(fm.lock_acquired_at, "2024");
  ASSERT_EQ(fm.extra.size(), 2u);
  EXPECT_EQ(fm.extra[0].first, "Lock");
  EXPECT_EQ(fm.extra[0].second.scalar(), "host:1:2");
  EXPECT_EQ(fm.extra[1].first, "notes");
  EXPECT_TRUE(fm.extra[1].second.is_sequence());
}

}  // namespace
}  // namespace tessaly::paths
