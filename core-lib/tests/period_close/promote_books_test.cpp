// Naming the unnamed books: the set file, its prose and the period folders
// that move under it.
#include "core-lib/src/services/period_close/promote_books.h"

#include <gtest/gtest.h>

#include "core/src/error.h"
#include "core/src/log.h"
#include "tests/support/test_support.h"

namespace tessaly::services::period_close {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// A stand-in for the set-file writer that records its calls and writes the
// file as "<folder>/<name>.md".
struct RecordingCreate {
  struct Call {
    SetKind kind;
    std::string name;
    std::optional<std::string> recipient;
    std::string prose;
  };
  std::vector<Call> calls;
  bool fail = false;
  CreateSetOfBooks fn() {
    return [this](const fs::path& root, SetKind kind, std::string_view name,
                  std::optional<std::string_view> recipient, std::string_view prose) {
      calls.push_back({kind, std::string(name),
                       recipient ? std::optional<std::string>(*recipient) : std::nullopt,
                       std::string(prose)});
      if (fail) throw Error("a set of books called " + std::string(name) + " already exists");
      fs::path p = root / "Notes/bookkeeping/books" / (std::string(name) + ".md");
      write_file(p, "---\nname: " + std::string(name) + "\n---\n\n" + std::string(prose) + "\n");
      return p;
    };
  }
};

class PromoteBooksTest : public ::testing::Test {
 protected:
  fs::path bk(const std::string& rel = "") { return vault_.path() / "Notes/bookkeeping" / rel; }
  void period(const std::string& rel) { write_file(bk(rel) / "run.md", "---\nperiod: x\n---\n"); }
  testing::TempDir vault_;
  RecordingCreate create_;
};

TEST_F(PromoteBooksTest, NamedBooksPresentChangeNothing) {
  write_file(bk("books/acme.md"), "---\nname: Acme\n---\n");
  period("2024");
  EXPECT_FALSE(promote_unnamed_books(vault_.path(), "home", create_.fn()));
  EXPECT_TRUE(create_.calls.empty());
  EXPECT_TRUE(fs::exists(bk("2024/run.md")));
}

TEST_F(PromoteBooksTest, MovesPeriodFoldersSorted) {
  for (const char* p : {"2024-q1", "2024-03", "2024", "2023"}) period(p);
  period("home/2022");  // already where it goes: stays, with a warning
  period("2022");
  fs::create_directories(bk("archive"));
  write_file(bk("2021"), "a file named like a period");
  write_file(bk("accountant.md"), "Our accountant is Mia.\n");
  fs::create_directory_symlink(bk("archive"), bk("2020"));

  log::Capture logs;
  auto result = promote_unnamed_books(vault_.path(), "home", create_.fn());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->path, bk("books/home.md"));
  EXPECT_EQ(result->moved, (std::vector<std::string>{"2023", "2024", "2024-03", "2024-q1"}));
  for (const char* p : {"2023", "2024", "2024-03", "2024-q1"}) {
    EXPECT_TRUE(fs::exists(bk("home") / p / "run.md")) << p;
    EXPECT_FALSE(fs::exists(bk(p))) << p;
  }
  EXPECT_TRUE(fs::exists(bk("2022/run.md")));
  EXPECT_TRUE(fs::is_directory(bk("archive")));
  EXPECT_TRUE(fs::is_regular_file(bk("2021")));
  EXPECT_TRUE(fs::is_symlink(bk("2020")));
  EXPECT_TRUE(fs::exists(bk("accountant.md")));
  EXPECT_EQ(logs.find(spdlog::level::warn, "destination already exists").size(), 1u);

  ASSERT_EQ(create_.calls.size(), 1u);
  EXPECT_EQ(create_.calls[0].kind, SetKind::Books);
  EXPECT_EQ(create_.calls[0].name, "home");
  EXPECT_EQ(create_.calls[0].recipient, std::nullopt);
  EXPECT_EQ(create_.calls[0].prose, "Our accountant is Mia.\n");
  // Named now: a second call does nothing.
  EXPECT_FALSE(promote_unnamed_books(vault_.path(), "other", create_.fn()));
}

TEST_F(PromoteBooksTest, ProseFromAccountantNote) {
  const std::pair<std::optional<std::string>, std::string> rows[] = {
      {std::nullopt, ""},
      {"No block here.\n", "No block here.\n"},
      {"---\nrecipient: Mia\n---\nThe prose.\n", "The prose.\n"},
  };
  for (const auto& [note, prose] : rows) {
    testing::TempDir vault;
    if (note) write_file(vault.path() / "Notes/bookkeeping/accountant.md", *note);
    RecordingCreate create;
    ASSERT_TRUE(promote_unnamed_books(vault.path(), "home", create.fn()));
    ASSERT_EQ(create.calls.size(), 1u);
    EXPECT_EQ(create.calls[0].prose, prose) << note.value_or("<none>");
  }
}

TEST_F(PromoteBooksTest, FailedSetFileMovesNothing) {
  period("2024");
  create_.fail = true;
  EXPECT_THROW(promote_unnamed_books(vault_.path(), "home", create_.fn()), Error);
  EXPECT_TRUE(fs::exists(bk("2024/run.md")));
}

}  // namespace
}  // namespace tessaly::services::period_close
