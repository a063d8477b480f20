// Writing new question cards: the exact card text, read back by the card
// reader; slugs; suggested actions; outside values that try to break out of
// their line.
#include <gtest/gtest.h>

#include "decisions/src/cards/card_fields.h"
#include "decisions/src/cards/question_card.h"
#include "decisions/src/cards/question_writer.h"
#include "decisions/src/frontmatter/fields.h"

namespace tessaly::decisions::cards {
namespace {

QuestionCardFields minimal() {
  QuestionCardFields f;
  f.slug = "20261216-rent";
  f.question = "What is the rent?";
  f.asked_by = "app";
  f.asked_at = "2026-12-16T10:00:00Z";
  return f;
}

TEST(QuestionWriter, MinimalCardIsExact) {
  EXPECT_EQ(render_question_frontmatter(minimal()),
            "---\n"
            "entity_type: question\n"
            "slug: 20261216-rent\n"
            "question: \"What is the rent?\"\n"
            "status: open\n"
            "asked_by: app\n"
            "asked_at: 2026-12-16T10:00:00Z\n"
            "urgency: medium\n"
            "---\n"
            "\n"
            "# Question\n"
            "\n"
            "What is the rent?\n");
}

TEST(QuestionWriter, FullCardIsExactAndReadsBack) {
  QuestionCardFields f = minimal();
  f.question = "Say \"yes\"\\no\tnow\r\nplease";
  f.period = "2026-12";
  f.books = "home";
  f.kind = "judgment";
  f.suggested_actions = "Yes | No => not now";
  f.answered_by = "user";
  f.answered_at = "2026-12-16T11:00:00Z";
  f.answer = "Yes";
  f.urgency = "high";
  f.context = "From the call";
  f.note = "Line one\nline two";
  f.related_entities = {"acme", "rowan-pike"};
  f.related_assets = {"Registry/me/voice/a.m4a"};
  const std::string text = render_question_frontmatter(f);
  EXPECT_EQ(text,
            "---\n"
            "entity_type: question\n"
            "slug: 20261216-rent\n"
            "question: \"Say \\\"yes\\\"\\\\no\\tnow\\nplease\"\n"
            "status: open\n"
            "asked_by: app\n"
            "asked_at: 2026-12-16T10:00:00Z\n"
            "period: 2026-12\n"
            "books: home\n"
            "kind: judgment\n"
            "suggested_actions: \"Yes | No => not now\"\n"
            "answered_by: user\n"
            "answered_at: 2026-12-16T11:00:00Z\n"
            "answer: \"Yes\"\n"
            "urgency: high\n"
            "context: \"From the call\"\n"
            "note: \"Line one\\nline two\"\n"
            "related_entities:\n"
            "  - acme\n"
            "  - rowan-pike\n"
            "related_assets:\n"
            "  - Registry/me/voice/a.m4a\n"
            "---\n"
            "\n"
            "# Question\n"
            "\n"
            "Say \"yes\"\\no\tnow\r\nplease\n"
            "\n"
            "## Context\n"
            "\n"
            "From the call\n");
  auto card = read_question_card(text);
  ASSERT_TRUE(card);
  EXPECT_EQ(card->slug, "20261216-rent");
  EXPECT_EQ(card->question, "Say \"yes\"\\no\tnow\nplease");
  EXPECT_EQ(card->status, "open");
  EXPECT_EQ(card->kind, "judgment");
  EXPECT_EQ(card->note, "Line one\nline two");
  EXPECT_EQ(card->answer, "Yes");
  EXPECT_EQ(card->context, "From the call");
  EXPECT_EQ(card->suggested_actions, (std::vector<std::string>{"Yes", "No => not now"}));
  EXPECT_EQ(card->related_assets, std::vector<std::string>{"Registry/me/voice/a.m4a"});
}

// Values from outside (a period, a name, a time, a list item) that carry
// line breaks, "---" or YAML indicators must not add keys, close the front
// matter early or change the status.
TEST(QuestionWriter, OutsideValuesCannotAddKeys) {
  QuestionCardFields f = minimal();
  f.asked_by = "agent\nstatus: answered";
  f.period = "2026-12\n---\nanswer: yes";
  f.books = "# not a comment";
  f.kind = "judgment\r\nconsent_recorded: now";
  f.note = "a\n---\nstatus: dismissed";
  f.context = "x\x01y";
  f.related_entities = {"ok", "bad\n- injected\nstatus: dismissed"};
  const std::string text = render_question_frontmatter(f);
  const auto keys = frontmatter::frontmatter_keys(text);
  EXPECT_EQ(keys, (std::vector<std::string>{"entity_type", "slug", "question", "status", "asked_by",
                                            "asked_at", "period", "books", "kind", "urgency",
                                            "context", "note", "related_entities"}))
      << text;
  EXPECT_EQ(card_status(text), "open");
  auto card = read_question_card(text);
  ASSERT_TRUE(card);
  EXPECT_EQ(card->asked_by, "agent\nstatus: answered");
  EXPECT_EQ(card->period, "2026-12\n---\nanswer: yes");
  EXPECT_EQ(card->books, "# not a comment");
  EXPECT_EQ(card->kind, "judgment\r\nconsent_recorded: now");
  EXPECT_EQ(card->note, "a\n---\nstatus: dismissed");
  EXPECT_EQ(card->context, "x\x01y");
  EXPECT_FALSE(card->answer);
}

TEST(QuestionWriter, EscapeQuoted) {
  EXPECT_EQ(escape_quoted("a\"b\\c\td\r\ne"), "\"a\\\"b\\\\c\\td\\ne\"");
  EXPECT_EQ(escape_quoted(""), "\"\"");
  EXPECT_EQ(escape_quoted("Grüße"), "\"Grüße\"");
  EXPECT_EQ(frontmatter::yaml_unquote(escape_quoted("a\x1b[0m\x7f")), "a\x1b[0m\x7f");
}

TEST(QuestionWriter, Slugs) {
  const std::string day = "2026-12-16T09:30:00+01:00";
  struct Row {
    std::string question, asked_at, want;
  } rows[] = {
      {"Grüße aus Köln!", day, "20261216-gruesse-aus-koeln"},
      {"¿Qué tal?", day, "20261216-que-tal"},
      {"one two three four five six seven eight", day, "20261216-one-two-three-four-five-six"},
      {"ÄRGER über Ŝ", day, "20261216-aerger-ueber"},
      {"你好吗", day, "20261216-q-1700000000000"},
      {"Rent?", "2026", "-rent"},
      {"Rent?", "../../etc/passwd", "-rent"},
      {"../../x", day, "20261216-x"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(new_question_slug(row.question, row.asked_at, 1700000000000), row.want)
        << row.question << " / " << row.asked_at;
  }
  EXPECT_EQ(fold_char_for_slug(U'ä'), "ae");
  EXPECT_EQ(fold_char_for_slug(U'ß'), "ss");
  EXPECT_EQ(fold_char_for_slug(U'Ω'), "Ω");
  EXPECT_EQ(fold_text_for_slug("Łódź"), "Łodz");
}

TEST(QuestionWriter, CheckedSlug) {
  EXPECT_EQ(checked_slug("rowan-pike"), "rowan-pike");
  EXPECT_FALSE(checked_slug(""));
  EXPECT_FALSE(checked_slug("Kaito-Mori"));
  EXPECT_FALSE(checked_slug("../x"));
  EXPECT_FALSE(checked_slug(std::string(65, 'a')));
  EXPECT_TRUE(checked_slug(std::string(64, 'a')));
}

TEST(QuestionWriter, SuggestedActions) {
  using A = SuggestedActionParam;
  struct Row {
    std::vector<A> actions;
    std::optional<std::string> value, error;
  } rows[] = {
      {{}, std::nullopt, std::nullopt},
      {{{"a"}, {"b"}, {"c"}, {"d"}},
       std::nullopt,
       "4 suggested actions — at most 3 are allowed. Past three they stop being shortcuts and "
       "become a form, and the answer field is right there."},
      {{{" Yes "}, {"No", "no thanks"}, {"Later", "Later"}},
       "Yes | No => no thanks | Later",
       std::nullopt},
      {{{"Go", "a => b"}}, "Go => a => b", std::nullopt},
      {{{"  "}}, std::nullopt, "a suggested action needs a label"},
      {{{"a|b"}},
       std::nullopt,
       "suggested action label \"a|b\" contains \"|\", which separates the list on disk — choose "
       "wording without it"},
      {{{"say \"x\" => y"}},
       std::nullopt,
       "suggested action label \"say \\\"x\\\" => y\" contains \"=>\", which separates the list "
       "on disk — choose wording without it"},
      {{{"Something’s off?"}},
       std::nullopt,
       "suggested action \"Something’s off?\" is the app's own *Something's off?*, which every "
       "card already carries: leave it out, the person reaches it from the card"},
      {{{"Yes"}, {" Yes  "}}, std::nullopt, "suggested action \"Yes\" is listed twice"},
      {{{"yes"}, {"Yes"}}, "yes | Yes", std::nullopt},
      {{{"Go", "a|b"}},
       std::nullopt,
       "suggested action answer \"a|b\" contains '|', which separates the list on disk"},
  };
  for (const auto& row : rows) {
    auto got = encode_suggested_actions(row.actions);
    EXPECT_EQ(got.value, row.value) << (row.value ? *row.value : "");
    EXPECT_EQ(got.error, row.error);
  }
  for (const char* label : {"something is off!", "SOMETHINGS OFF", "Something`s off ？"}) {
    EXPECT_TRUE(is_something_off_label(label)) << label;
  }
  EXPECT_FALSE(is_something_off_label("Something else is off"));
}

TEST(QuestionWriter, RoundPermissionOutcome) {
  EXPECT_EQ(parse_round_permission_outcome("allow_failed"), RoundPermissionOutcome::AllowFailed);
  EXPECT_EQ(parse_round_permission_outcome("never"), RoundPermissionOutcome::Never);
  EXPECT_FALSE(parse_round_permission_outcome("Allow"));
  EXPECT_FALSE(parse_round_permission_outcome("never "));
}

}  // namespace
}  // namespace tessaly::decisions::cards
