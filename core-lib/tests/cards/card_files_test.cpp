// New cards in a real questions folder: the name chosen, what a failure
// leaves, and names that would leave the folder.
#include "core-lib/src/cards/card_files.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "core/src/error.h"
#include "decisions/src/cards/question_card.h"
#include "decisions/src/cards/question_writer.h"
#include "platform/src/fault_injection.h"
#include "test_support.h"

namespace tessaly::cards {
namespace {

namespace stdfs = std::filesystem;
using testing::read_file;
using testing::TempDir;

std::string render(std::string_view slug) {
  decisions::cards::QuestionCardFields f;
  f.slug = slug;
  f.question = "Rent?";
  f.asked_by = "app";
  f.asked_at = "2026-12-16T10:00:00Z";
  return decisions::cards::render_question_frontmatter(f);
}

std::vector<std::string> names_in(const stdfs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : stdfs::directory_iterator(folder)) out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(CardFiles, SameSlugNeverOverwrites) {
  TempDir dir;
  const auto questions = dir / "Registry/me/questions";
  auto first = write_new_card(questions, "20261216-rent", render);
  EXPECT_EQ(first.slug, "20261216-rent");
  EXPECT_EQ(first.path, questions / "20261216-rent.md");
  EXPECT_EQ(read_file(first.path),
            "---\nentity_type: question\nslug: 20261216-rent\nquestion: \"Rent?\"\nstatus: open\n"
            "asked_by: app\nasked_at: 2026-12-16T10:00:00Z\nurgency: medium\n---\n\n# Question\n\n"
            "Rent?\n");
  auto second = write_new_card(questions, "20261216-rent", render);
  auto third = write_new_card(questions, "20261216-rent", render);
  EXPECT_EQ(second.slug, "20261216-rent-2");
  EXPECT_EQ(third.slug, "20261216-rent-3");
  EXPECT_EQ(decisions::cards::read_question_card(read_file(first.path))->slug, "20261216-rent");
  EXPECT_EQ(decisions::cards::read_question_card(read_file(second.path))->slug, "20261216-rent-2");
  EXPECT_EQ(
      names_in(questions),
      (std::vector<std::string>{"20261216-rent-2.md", "20261216-rent-3.md", "20261216-rent.md"}));
}

TEST(CardFiles, NamesThatLeaveTheFolderAreRefused) {
  TempDir dir;
  const auto questions = dir / "questions";
  for (const std::string& slug : std::vector<std::string>{"../escape", "a/b", "", ".hidden",
                                                          "UPPER", "x\ny", std::string(161, 'a')}) {
    try {
      write_new_card(questions, slug, render);
      ADD_FAILURE() << "accepted " << slug;
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("is not a card name"), std::string::npos);
    }
  }
  EXPECT_FALSE(stdfs::exists(questions));
  EXPECT_FALSE(stdfs::exists(dir / "escape.md"));
}

TEST(CardFiles, FailedWriteLeavesNothingAndTouchesNoOtherCard) {
  TempDir dir;
  const auto questions = dir / "questions";
  auto first = write_new_card(questions, "20261216-rent", render);
  const std::string before = read_file(first.path);
  platform::faults::ClearOnExit clear;
  platform::faults::fail_next("write", ENOSPC);
  try {
    write_new_card(questions, "20261216-rent", render);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(e.chain().find("20261216-rent-2.md"), std::string::npos) << e.chain();
  }
  EXPECT_EQ(names_in(questions), std::vector<std::string>{"20261216-rent.md"});
  EXPECT_EQ(read_file(first.path), before);
}

}  // namespace
}  // namespace tessaly::cards
