// Card restore and withdrawal: a late spoken answer keeps a withdrawn card
// as it is with one added line, and brings a card whose file was gone back.
#include <gtest/gtest.h>

#include "decisions/src/cards/card_restore.h"

namespace tessaly::decisions::cards {
namespace {

TEST(CardRestore, WhoWithdrewACard) {
  const std::tuple<const char*, std::optional<std::string_view>, bool> rows[] = {
      {"dismissed", "user", false},      {"dismissed", " app ", false},
      {"dismissed", "zembrel", false},   {"dismissed", "dreamer", true},
      {"dismissed", std::nullopt, true}, {"answered", "dreamer", false},
      {"open", std::nullopt, false},
  };
  for (const auto& [status, by, withdrawn] : rows) {
    EXPECT_EQ(is_withdrawn(status, by), withdrawn) << status << " " << by.value_or("-");
  }
}

TEST(CardRestore, MarksAWithdrawnCardOnce) {
  std::string note = "---\nstatus: dismissed\n---\n\nQ?\n\n\n";
  std::string marked = mark_answered_after_withdrawal(note, "7 March 2026");
  EXPECT_EQ(marked,
            "---\nstatus: dismissed\n---\n\nQ?\n\nAnswered on 7 March 2026 after this card was "
            "withdrawn.\n");
  EXPECT_EQ(mark_answered_after_withdrawal(marked, "8 March 2026"), marked);
}

TEST(CardRestore, ReopensACardWhoseFileWasGone) {
  const std::string answered = "---\nslug: a\nstatus: answered\n---\n\nQ?\n";
  EXPECT_EQ(reopen_restored_card(answered, "d", true), answered);
  const std::string by_person = "---\nstatus: dismissed\ndismissed_by: user\n---\nQ?\n";
  EXPECT_EQ(reopen_restored_card(by_person, "d", false), by_person);

  EXPECT_EQ(reopen_restored_card("---\nslug: a\nstatus: open\n---\n\nQ?\n\n", "7 March", false),
            "---\nslug: a\nstatus: open\n---\nQ?\n\nRestored on 7 March from the vault's history: "
            "it was answered after its file was gone.\n");
  EXPECT_EQ(reopen_restored_card("---\nslug: a\n---\nQ?\n", "7 March", true),
            "---\nslug: a\nstatus: open\n---\nQ?\n\nRestored on 7 March from what this computer "
            "kept of it: it was answered after its file was gone.\n");
  EXPECT_EQ(
      reopen_restored_card("---\nstatus: dismissed\ndismissed_by: dreamer\n---\nQ?\n", "d", true),
      "---\nstatus: open\ndismissed_by: dreamer\n---\nQ?\n\nRestored on d from what this "
      "computer kept of it: it was answered after its file was gone.\n");
  EXPECT_EQ(reopen_restored_card("Q?", "d", true), std::nullopt);
}

TEST(CardRestore, RebuildsACardFromItsKeptLines) {
  CardRoute route;
  route.lines = {"slug: old",      "status: answered", "asked_by: dreamer", "kind: choice",
                 "kind: other",    "  continued",      "1bad: x",           "-bad: y",
                 "entity_type: x", "note: \"a\""};
  EXPECT_EQ(rebuild_card_from_route("q-20260301-rent", route, "  What is the rent? ", "7 March"),
            "---\nentity_type: question\nslug: q-20260301-rent\nasked_by: dreamer\nkind: "
            "choice\nnote: \"a\"\nquestion: \"What is the rent?\"\nstatus: open\n---\n\nRestored "
            "on 7 March from what this computer kept of it: it was answered after its file was "
            "gone.\n");

  CardRoute with_question;
  with_question.lines = {"asked_by: app", "question: \"kept\""};
  auto rebuilt = rebuild_card_from_route("s", with_question, "new", "d");
  ASSERT_TRUE(rebuilt);
  EXPECT_EQ(rebuilt->find("new"), std::string::npos);

  CardRoute nobody;
  nobody.lines = {"kind: choice"};
  EXPECT_EQ(rebuild_card_from_route("s", nobody, "Q", "d"), std::nullopt);
  nobody.lines = {"asked_by:   "};
  EXPECT_EQ(rebuild_card_from_route("s", nobody, "Q", "d"), std::nullopt);

  // A kept line cannot carry a line break into the rebuilt card.
  CardRoute injected;
  injected.lines = {"asked_by: app", "kind: x\nstatus: answered"};
  auto safe = rebuild_card_from_route("s", injected, std::nullopt, "d");
  ASSERT_TRUE(safe);
  EXPECT_EQ(safe->find("status: answered"), std::string::npos);
}

TEST(CardRestore, ReadsTheCardRoutesRecord) {
  auto routes = parse_card_routes(
      R"({"version": 1, "cards": {"q-1": {"identity": "me", "lines": ["slug: q-1", "asked_by: app"], "seen_at": "2026-03-07T10:00:00Z"}}})");
  ASSERT_EQ(routes.cards.size(), 1u);
  EXPECT_EQ(routes.version, 1);
  EXPECT_EQ(routes.cards.at("q-1").lines, (std::vector<std::string>{"slug: q-1", "asked_by: app"}));
  EXPECT_EQ(routes.cards.at("q-1").identity, "me");
  for (const char* bad :
       {"", "nonsense", "[]", R"({"cards": []})", R"({"cards": {"a": {"lines": [1]}}})"}) {
    EXPECT_TRUE(parse_card_routes(bad).cards.empty()) << bad;
  }
  // A seen_at nested far too deeply is refused as unreadable, not followed
  // until the stack runs out.
  std::string deep = R"({"cards": {"a": {"lines": [], "seen_at": )";
  deep += std::string(200'000, '[') + std::string(200'000, ']') + "}}}";
  EXPECT_TRUE(parse_card_routes(deep).cards.empty());
}

}  // namespace
}  // namespace tessaly::decisions::cards
