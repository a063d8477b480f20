// The rules behind the consent card: its texts, the terms sentence's pieces,
// the acceptance record, and what an answer on the card means.
#include <gtest/gtest.h>

#include "decisions/src/cards/agent_acceptance.h"
#include "decisions/src/cards/consent_card.h"

namespace tessaly::decisions::cards {
namespace {

const i18n::Locale kEnglish{"en", std::nullopt};

TEST(AgentAcceptance, TermsSegments) {
  using S = TermsSegment;
  const std::vector<std::string> two = {"p", "q"};
  struct Row {
    std::string text;
    std::vector<S> want;
  } rows[] = {
      {"", {}},
      {"plain", {{"plain", std::nullopt}}},
      {"a [[b]] c [[d]].",
       {{"a ", std::nullopt}, {"b", "p"}, {" c ", std::nullopt}, {"d", "q"}, {".", std::nullopt}}},
      {"[[x]][[y]][[z]]", {{"x", "p"}, {"y", "q"}, {"z", std::nullopt}}},
      {"a [[open", {{"a [[open", std::nullopt}}},
      {"[[b]] then [[open", {{"b", "p"}, {" then [[open", std::nullopt}}},
  };
  for (const auto& row : rows) EXPECT_EQ(terms_segments(row.text, two), row.want) << row.text;
}

TEST(AgentAcceptance, TextsUseThePcWording) {
  const auto texts =
      acceptance_texts(*edition::find("tallowin"), true, "X", "https://x/terms", true, kEnglish);
  EXPECT_EQ(texts.question, "Before I start working on your PC as you");
  ASSERT_EQ(texts.paragraphs.size(), 1u);
  EXPECT_NE(texts.paragraphs[0].find("runs commands on this PC."), std::string::npos);
  ASSERT_EQ(texts.terms.size(), 5u);
  EXPECT_EQ(texts.terms[1], (TermsSegment{"the terms of X", "https://x/terms"}));
  EXPECT_EQ(texts.terms[3],
            (TermsSegment{"the terms of your AI provider, OpenAI", std::string(kOpenAiTerms)}));
  EXPECT_EQ(texts.decline, "No — quit X");
  EXPECT_EQ(texts.fetch_message, "");
  EXPECT_EQ(texts.decline_card, "I don't accept");

  const auto fetch = acceptance_texts(*edition::find("brevant"), false, "X", "t", false, kEnglish);
  ASSERT_EQ(fetch.paragraphs.size(), 2u);
  EXPECT_NE(fetch.paragraphs[1].find("the hunting, the matching, the letter"), std::string::npos);
  EXPECT_EQ(fetch.decline, "I will fetch this one myself");
  EXPECT_EQ(fetch.fetch_message,
            "I will fetch this one myself — don’t sign into the portal for it. I’ll put the file "
            "in the period folder. Carry on with everything else.");
}

TEST(AgentAcceptance, RecordKeepsTheFirstAcceptance) {
  auto read = acceptance_record(std::string_view(
      R"({"acceptedAt": null, "wording": null, "product": null, "atTrigger": null,
          "atQuestion": null, "atQuestionText": null, "declined": ["2026-01-01"], "more": 1})"));
  ASSERT_TRUE(read);
  auto first = record_acceptance(read, "T1", std::nullopt, std::nullopt, "P");
  EXPECT_EQ(first.accepted_at, "T1");
  EXPECT_EQ(first.wording, 4u);
  EXPECT_EQ(first.at_trigger, "setup:browser-check");
  EXPECT_FALSE(first.at_question);
  EXPECT_EQ(first.declined, std::vector<std::string>{"2026-01-01"});
  auto again = record_acceptance(acceptance_record(write_acceptance(first)), "T2", "t",
                                 std::pair<std::string, std::string>{"q", "Q?"}, "Other");
  EXPECT_EQ(again, first);
  EXPECT_FALSE(acceptance_record(std::nullopt));
  EXPECT_FALSE(acceptance_record(std::string_view("[1]")));
  EXPECT_FALSE(acceptance_record(std::string_view("{")));
}

TEST(ConsentCardRules, AnswerState) {
  const std::string head =
      "---\nslug: may-i-work-as-you\naccept_answer: \"I accept\"\ndecline_answer: \"No\"\n";
  struct Row {
    std::string fields;
    ConsentAnswer want;
    bool reopen;
  } rows[] = {
      {"status: answered\nanswer: \"  I accept \"\n", ConsentAnswer::Accepted, false},
      {"status: answered\nanswer: \"i accept\"\n", ConsentAnswer::Declined, false},
      {"status: answered\nanswer: \" No\"\n", ConsentAnswer::Declined, true},
      {"status: dismissed\n", ConsentAnswer::Declined, false},
      {"status: open\n", ConsentAnswer::NotApplicable, false},
      {"status: answered\nanswer: \"I accept\"\nconsent_recorded:\n", ConsentAnswer::NotApplicable,
       false},
  };
  for (const auto& row : rows) {
    const std::string card = head + row.fields + "---\nbody\n";
    EXPECT_EQ(consent_answer_state(card), row.want) << row.fields;
    EXPECT_EQ(is_answered_with_decline(card), row.reopen) << row.fields;
  }
  EXPECT_EQ(consent_answer_state("---\nslug: other\nstatus: dismissed\n---\n"),
            ConsentAnswer::NotApplicable);
  EXPECT_EQ(join_wording_pieces({{"a ", std::nullopt}, {"b", "L"}, {".", std::nullopt}}),
            "a b (L).");
}

}  // namespace
}  // namespace tessaly::decisions::cards
