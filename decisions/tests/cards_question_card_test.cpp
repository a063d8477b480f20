// Reading question cards into QuestionCard, and picking the open chores
// cards of a set of books.
#include <gtest/gtest.h>

#include "decisions/src/cards/question_card.h"

namespace tessaly::decisions::cards {
namespace {

std::optional<QuestionCard> read(const std::string& front, const std::string& body = "") {
  return read_question_card("---\n" + front + "---\n" + body);
}

TEST(QuestionCardReader, ReadsEveryField) {
  auto card = read(
      "slug:  q-20260301-rent \nquestion: \"What is\\nthe rent?\"\nstatus: open\nkind: choice\n"
      "period: 2026-03\nbooks: home\nasked_by: dreamer\nasked_at: 2026-03-01T10:00:00Z\n"
      "note: \"Look at March\"\nsuggested_actions: Pay | Wait|| Ask \npieces: [rent | water]\n"
      "answer: \"\"\nreview: Notes/x.md\ncopy: true \nstudio: \"  \"\nchores: \"true\"\n"
      "goal:  ship \nnumber: +42\nsource: chat\ncontext: \"from the call\"\n"
      "related_assets:\n  - a\n  - \"two words\"\n  no dash here\n  -\n\t- d\nnext: 1\n");
  ASSERT_TRUE(card);
  QuestionCard want;
  want.slug = "q-20260301-rent";
  want.question = "What is\nthe rent?";
  want.status = "open";
  want.kind = "choice";
  want.period = "2026-03";
  want.books = "home";
  want.asked_by = "dreamer";
  want.asked_at = "2026-03-01T10:00:00Z";
  want.note = "Look at March";
  want.suggested_actions = {"Pay", "Wait", "Ask"};
  want.pieces = {"rent", "water"};
  want.review = "Notes/x.md";
  want.copy = true;
  want.chores = true;
  want.goal = "ship";
  want.number = 42;
  want.source = "chat";
  want.context = "from the call";
  want.related_assets = {"a", "two words", "d"};
  EXPECT_EQ(*card, want);
}

TEST(QuestionCardReader, UnreadableCards) {
  const std::string rows[] = {
      "",
      "--",
      "slug: x\n",
      "---\nslug: x\n",                    // no closing line
      "---\nslug:    \n---\n",             // blank slug
      "---\nslug: \"\"\n---\n",            // quoted empty slug
      "---\nslug:x\n---\n",                // no space after the colon
      "---\nquestion: q\n---\nslug: x\n",  // slug in the body
      "\xEF\xBB\xBF",
  };
  for (const auto& text : rows) EXPECT_EQ(read_question_card(text), std::nullopt) << text;
}

TEST(QuestionCardReader, EdgeCasesOfSingleFields) {
  EXPECT_EQ(read_question_card("\xEF\xBB\xBF---\nslug: a\nstatus: open\n---\n"),
            read_question_card("---\nslug: a\nstatus: open\n---\n"));
  EXPECT_EQ(read("slug: a\n")->question, "");
  const std::pair<const char*, bool> copies[] = {
      {"copy: True\n", false}, {"copy: true \n", true}, {"copy: \"true\"\n", true}, {"", false}};
  for (const auto& [line, copy] : copies)
    EXPECT_EQ(read(std::string("slug: a\n") + line)->copy, copy) << line;

  const std::pair<const char*, std::optional<std::uint32_t>> numbers[] = {
      {"number: +5\n", 5},
      {"number: -5\n", std::nullopt},
      {"number: 1 2\n", std::nullopt},
      {"number: 4294967296\n", std::nullopt},
      {"number: 4294967295\n", 4294967295u}};
  for (const auto& [line, n] : numbers)
    EXPECT_EQ(read(std::string("slug: a\n") + line)->number, n) << line;

  auto empty_kind = read("slug: a\nkind: \nnote: \n");
  EXPECT_EQ(empty_kind->kind, "");
  EXPECT_EQ(empty_kind->note, std::nullopt);
  EXPECT_EQ(read("slug: a\nkind:\n")->kind, std::nullopt);
  // The block ends at a line that merely starts with three hyphens.
  EXPECT_EQ(read_question_card("---\nslug: a\n----\nkind: x\n---\n")->kind, std::nullopt);
  // Later lines with the same key are never seen; indented ones never match.
  EXPECT_EQ(read("slug: a\nstatus: open\nstatus: answered\n  kind: x\n")->status, "open");
  EXPECT_EQ(read("slug: a\n  kind: x\n")->kind, std::nullopt);
  // A blank line ends the related assets.
  EXPECT_EQ(read("slug: a\nrelated_assets:  \n  - a\n\n  - b\n")->related_assets,
            std::vector<std::string>{"a"});
}

TEST(QuestionCardReader, SpokenAnswerState) {
  auto waiting = read(
      "slug: a\nstatus: open\nanswer_pending: spoken\nanswer_recording: \"r.m4a\"\n"
      "answer_recording_seconds: 9\n");
  EXPECT_EQ(waiting->spoken_answer_seconds, 9u);
  EXPECT_FALSE(waiting->recording_unreadable);
  auto unreadable = read_question_card(
      "\xEF\xBB\xBF---\nslug: a\nstatus: open\nanswer_pending: recording_unreadable\n---\n");
  EXPECT_EQ(unreadable->spoken_answer_seconds, std::nullopt);
  EXPECT_TRUE(unreadable->recording_unreadable);
}

TEST(QuestionCardReader, Pieces) {
  using V = std::vector<std::string>;
  EXPECT_EQ(parse_pieces(std::nullopt), V{});
  EXPECT_EQ(parse_pieces(" [[a => b | \"c\",d | a  =>  b | ]] "), (V{"a b", "c d"}));
  EXPECT_EQ(parse_pieces("abcdefghijklmnopqrstuvwxyz"), V{"abcdefghijklmnopqrstuvwx"});
  EXPECT_EQ(parse_pieces("aaaaaaaaaaaaaaaaaaaaaaa  b"), V{"aaaaaaaaaaaaaaaaaaaaaaa"});
  std::string many;
  for (int i = 0; i < 40; ++i) many += "p" + std::to_string(i) + "|";
  EXPECT_EQ(parse_pieces(many).size(), 30u);
  EXPECT_EQ(parse_pieces(many).back(), "p29");
}

TEST(QuestionCardReader, OpenChoreCards) {
  auto chore = [](const char* books, const char* status = "open", const char* chores = "true") {
    std::string text =
        std::string("---\nslug: c\nstatus: ") + status + "\nchores: " + chores + "\n";
    if (books) text += std::string("books: ") + books + "\n";
    return text + "---\n";
  };
  EXPECT_TRUE(keep_open_chore_card("home", chore("home ")));
  EXPECT_FALSE(keep_open_chore_card(std::nullopt, chore("home ")));
  EXPECT_FALSE(keep_open_chore_card("work", chore("home")));
  EXPECT_TRUE(keep_open_chore_card(std::nullopt, chore(nullptr)));
  EXPECT_TRUE(keep_open_chore_card(std::nullopt, chore(" ")));
  EXPECT_FALSE(keep_open_chore_card("home", chore(nullptr)));
  EXPECT_FALSE(keep_open_chore_card("home", chore("home", "answered")));
  EXPECT_FALSE(keep_open_chore_card("home", chore("home", "open", "yes")));
  EXPECT_FALSE(keep_open_chore_card("home", "not a card"));
}

}  // namespace
}  // namespace tessaly::decisions::cards
