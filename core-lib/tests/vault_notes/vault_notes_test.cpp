// Paths in the notes folder, reading a note, and the assignments listing.
#include <gtest/gtest.h>

#include "core-lib/src/services/vault_notes/assignments.h"
#include "core-lib/src/services/vault_notes/note_files.h"
#include "core/src/error.h"
#include "tests/support/test_support.h"

namespace tessaly::services::vault_notes {
namespace {

using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;

TEST(NotesFilePath, JoinsInsideTheNotesFolder) {
  const fs::path v = "/v";
  EXPECT_EQ(notes_file_path(v, "period-close", "run.md"), "/v/Notes/period-close/run.md");
  EXPECT_EQ(notes_file_path(v, "goals/assignments", "acme.md"),
            "/v/Notes/goals/assignments/acme.md");
  EXPECT_EQ(notes_file_path(v, "", "letter.md"), "/v/Notes/letter.md");
  EXPECT_EQ(notes_file_path(v, std::nullopt, "a..b.md"), "/v/Notes/a..b.md");
}

TEST(NotesFilePath, RefusesNamesThatLeaveTheFolder) {
  const struct {
    std::optional<std::string> subfolder;
    std::string file;
    const char* why;
  } rows[] = {
      {std::nullopt, "../secret.md", "may not hold \"/\""},
      {std::nullopt, "..", "steps out of its folder"},
      {std::nullopt, ".", "steps out of its folder"},
      {std::nullopt, "", "it is empty"},
      {std::nullopt, "/etc/passwd", "absolute path"},
      {std::nullopt, "a\\..\\b.md", "backslash"},
      {std::nullopt, std::string("a\0b", 3), "NUL"},
      {"..", "x.md", "steps out of its folder"},
      {"goals/../..", "x.md", "steps out of its folder"},
      {"/etc", "passwd", "absolute path"},
      {"goals\\..", "x.md", "backslash"},
  };
  for (const auto& r : rows) {
    try {
      auto p = notes_file_path("/v", r.subfolder, r.file);
      ADD_FAILURE() << "accepted " << p;
    } catch (const Error& e) {
      const std::string msg = e.what();
      EXPECT_TRUE(msg.starts_with("Refused the note ")) << msg;
      EXPECT_NE(msg.find(r.why), std::string::npos) << msg;
      EXPECT_TRUE(msg.ends_with("Name a file inside the notes folder.")) << msg;
    }
  }
}

TEST(ReadNoteText, TextOrWhyNot) {
  TempDir dir;
  write_file(dir / "ok.md", "héllo");
  write_file(dir / "bad.md", "\xff\xfe");
  fs::create_directory(dir / "folder.md");
  EXPECT_EQ(read_note_text(dir / "ok.md").text, "héllo");
  const auto bad = read_note_text(dir / "bad.md");
  EXPECT_FALSE(bad.text);
  EXPECT_FALSE(bad.missing);
  EXPECT_EQ(bad.error, "stream did not contain valid UTF-8");
  EXPECT_EQ(read_note_text(dir / "folder.md").error, "Is a directory");
  const auto gone = read_note_text(dir / "gone.md");
  EXPECT_TRUE(gone.missing);
  EXPECT_EQ(gone.error, "No such file or directory");
}

TEST(ListAssignments, ReadsTheNotesOfTheFolder) {
  TempDir vault;
  EXPECT_TRUE(list_assignments(vault.path()).empty());  // no folder

  const fs::path dir = vault / "Notes/goals/assignments";
  write_file(dir / "acme.md", "---\nname: acme\n---\n");
  write_file(dir / "b-side.md", "---\nname: ACME\n---\n");  // same name in another case
  write_file(dir / "home.md", "# Home\n");
  write_file(dir / ".draft.md", "---\nname: Hidden\n---\n");
  write_file(dir / "notes.txt", "---\nname: Text\n---\n");
  write_file(dir / "shout.MD", "---\nname: Shout\n---\n");
  write_file(dir / "broken.md", "---\nname: \xff\n---\n");
  fs::create_directories(dir / "sub.md");
  write_file(dir / "sub/deep.md", "---\nname: Deep\n---\n");

  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& a : list_assignments(vault.path())) got.emplace_back(a.id, a.name);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {"acme", "acme"}, {"b-side", "ACME"}, {"home", "Home"}}));
}

}  // namespace
}  // namespace tessaly::services::vault_notes
