// The one reader of a card's front matter: every way a person or a program
// may write a field reads the same, and lines inside another key's value are
// never taken for keys.
#include <gtest/gtest.h>

#include "card_forms.h"
#include "decisions/src/cards/card_fields.h"
#include "decisions/src/cards/card_text.h"
#include "decisions/src/cards/question_card.h"
#include "decisions/src/cards/spoken_answer.h"

namespace tessaly::decisions::cards {
namespace {

using testing::every_form;
using testing::status_lines;

TEST(CardFields, StatusReadsTheSameInEveryQuotingStyle) {
  for (const std::string word : {"open", "answered"}) {
    for (const auto& line : status_lines(word)) {
      for (const auto& card : every_form("---\nslug: q\n" + line + "\nkind: x\n---\n\nbody\n")) {
        SCOPED_TRACE(card);
        EXPECT_EQ(card_status(card), word);
        EXPECT_EQ(is_open_card(card), word == "open");
        EXPECT_EQ(is_answered_card(card), word == "answered");
        EXPECT_EQ(card_field(card, "kind"), "x");
      }
    }
  }
}

TEST(CardFields, ValuesAsYamlReadsThem) {
  struct Row {
    std::string yaml;
    std::optional<std::string> value;  // of `v`
  };
  const Row rows[] = {
      {"v: 'it''s'\n", "it's"},
      {"v: \"a\\tb \\\"c\\\"\"\n", "a\tb \"c\""},
      {"v: \"a # not a comment\"\n", "a # not a comment"},
      {"v: a#b\n", "a#b"},
      {"v: |\n  one\n  two\n\nw: 1\n", "one\ntwo\n"},
      {"v: >-\n  one\n  two\n", "one two"},
      {"v: \"one\n  two\"\n", "one two"},
      {"v: \"one\ntwo\"\n", "one two"},  // a text going on in the first column
      {"v: plain\n  more\n", "plain more"},
      {"v: 12\n", "12"},
      {"v: ''\n", std::nullopt},
      {"v:\n", std::nullopt},
      {"v: ~\n", std::nullopt},
      {"v: [a, b]\n", std::nullopt},
      {"v:\n- a\n- b\n", std::nullopt},
      {"v:\n  k: x\n", std::nullopt},
      // An entry YAML cannot read alone keeps its text.
      {"v: What: now?\n", "What: now?"},
      {"v: 'open\n", "'open"},
      // The first entry counts; indented, commented and quoted-over lines are no entries.
      {"v: first\nv: second\n", "first"},
      {"  v: indented\n", std::nullopt},
      {"# v: comment\n", std::nullopt},
      {"note: |\n  v: inside\n", std::nullopt},
      {"note: \"a\nv: inside\"\n", std::nullopt},
      {"note: \"never closed\nv: after\n", std::nullopt},
  };
  for (const auto& r : rows) {
    for (const auto& card : every_form("---\n" + r.yaml + "---\nbody\n")) {
      SCOPED_TRACE(card);
      EXPECT_EQ(card_field(card, "v"), r.value);
    }
  }
  EXPECT_EQ(card_field("no front matter\nv: x\n", "v"), std::nullopt);
  EXPECT_EQ(card_status("title\nstatus: answered\n---\n"), std::nullopt);
}

TEST(CardFields, EntriesSpanTheLinesOfTheirValues) {
  auto block = read_card_block(
      "---\na: |\n  x: 1\n\n  y\n\nb: \"q\nc: r\"\n\nd:\n- 1\n  - 2\n# note\ne: 5\n---\nbody");
  ASSERT_TRUE(block);
  std::vector<std::tuple<std::string, std::size_t, std::size_t>> got;
  for (const auto& e : block->entries)
    got.emplace_back(std::string(e.key), e.first_line, e.end_line);
  const std::vector<std::tuple<std::string, std::size_t, std::size_t>> want = {
      {"a", 0, 4}, {"b", 5, 7}, {"d", 8, 11}, {"e", 12, 13}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(block->body, "body");
}

TEST(CardFields, QuestionCardsReadTheSameStatus) {
  for (const auto& line : status_lines("open")) {
    for (const auto& card : every_form("---\nslug: c\n" + line + "\nchores: true\n---\n")) {
      SCOPED_TRACE(card);
      auto read = read_question_card(card);
      ASSERT_TRUE(read);
      EXPECT_EQ(read->status, "open");
      EXPECT_TRUE(keep_open_chore_card(std::nullopt, card));
    }
  }
}

}  // namespace
}  // namespace tessaly::decisions::cards
