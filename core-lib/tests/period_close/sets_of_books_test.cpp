// Listing sets of books: which entries are sets, how each kind reads names.
#include "core-lib/src/services/period_close/sets_of_books.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace tessaly::services::period_close {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

class SetsOfBooksTest : public ::testing::Test {
 protected:
  fs::path folder(SetKind kind) {
    return vault_.path() / fs::path(std::string(decisions::books::set_kind_folder(kind)));
  }
  void put(SetKind kind, const std::string& name, const std::string& text) {
    write_file(folder(kind) / name, text);
  }
  // The same files in every kind's folder.
  void put_all(const std::string& name, const std::string& text) {
    for (SetKind k : {SetKind::Books, SetKind::Money, SetKind::Household}) put(k, name, text);
  }
  std::vector<SetSummary> list(SetKind kind, SetFileReader read = {}) {
    return list_sets_of_books(vault_.path(), kind, std::move(read));
  }
  testing::TempDir vault_;
};

TEST_F(SetsOfBooksTest, BooksReadNamesAsYaml) {
  put(SetKind::Books, "blank.md", "---\nname: '   '\n---\n\nprose\n");
  put(SetKind::Books, "acme.md", "---\nname: '  Acme Ltd '\nrecipient: accountant\n---\n\n");
  put(SetKind::Books, "year.md", "---\nname: 2024\nrecipient: [a]\n---\n");
  put(SetKind::Books, "tagged.md", "---\nname: !co Tagged\n---\n");
  put(SetKind::Books, ".hidden.md", "no front matter");
  put(SetKind::Books, "upper.MD", "---\nname: x\n---\n");
  put(SetKind::Books, ".md", "---\nname: x\n---\n");
  put(SetKind::Books, "notes.txt", "---\nname: x\n---\n");
  fs::create_directories(folder(SetKind::Books) / "folder.md");
  const std::vector<SetSummary> expected = {
      {".hidden", ".hidden", std::nullopt}, {"acme", "Acme Ltd", "accountant"},
      {"blank", "blank", std::nullopt},     {"folder", "folder", std::nullopt},
      {"tagged", "Tagged", std::nullopt},   {"year", "year", std::nullopt},
  };
  EXPECT_EQ(list(SetKind::Books), expected);
}

TEST_F(SetsOfBooksTest, MoneyAndHouseholdReadLinesAsText) {
  put_all("year.md", "---\nname: 2024\nrecipient: \"the accountant\"\n---\n");
  put_all("plain.md", "just prose\n");
  put_all(".hidden.md", "---\nname: x\n---\n");
  put_all("2024-03.md", "---\nname: x\n---\n");
  put_all("sets.md", "---\nname: x\n---\n");
  put_all(".md", "");
  put(SetKind::Money, "round.md", "---\nname: x\n---\n");
  fs::create_directories(folder(SetKind::Money) / "dir.md");
  fs::create_directories(folder(SetKind::Household) / "dir.md");
  const std::vector<SetSummary> money = {
      {"plain", "plain", std::nullopt},
      {"year", "2024", "the accountant"},
  };
  EXPECT_EQ(list(SetKind::Money), money);
  EXPECT_EQ(list(SetKind::Household), money);
  // The books read the same "year.md" as YAML: a number names nothing.
  EXPECT_EQ(list(SetKind::Books)[4], (SetSummary{"year", "year", "the accountant"}));
}

TEST_F(SetsOfBooksTest, UnreadableFilesListUnderTheirSlug) {
  put(SetKind::Money, "house.md", "---\nname: House\nrecipient: bank\n---\n");
  auto failing = [](const fs::path&) -> std::optional<std::string> { return std::nullopt; };
  EXPECT_EQ(list(SetKind::Money, failing),
            (std::vector<SetSummary>{{"house", "house", std::nullopt}}));
}

TEST_F(SetsOfBooksTest, MissingFolderAndListingOneByOne) {
  EXPECT_TRUE(list(SetKind::Household).empty());
  put(SetKind::Money, "a.md", "");
  put(SetKind::Money, "skip.txt", "");
  put(SetKind::Money, "b.md", "");
  SetListing listing(vault_.path(), SetKind::Money);
  std::vector<std::string> slugs;
  while (auto set = next_set_summary(listing)) slugs.push_back(set->slug);
  std::sort(slugs.begin(), slugs.end());
  EXPECT_EQ(slugs, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(next_set_summary(listing)) << "stays at its end";
}

}  // namespace
}  // namespace tessaly::services::period_close
