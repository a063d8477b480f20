// Stuck-note and automation-consent cards: their texts in the person's
// language and their answers recognised in any language.
#include <gtest/gtest.h>

#include "decisions/src/cards/mac_automation.h"
#include "decisions/src/cards/stuck_note.h"
#include "decisions/src/i18n/lookup.h"

namespace tessaly::decisions::cards {
namespace {

const i18n::Locale kEnglish{"en", std::nullopt};
const i18n::Locale kGerman{"de", std::nullopt};
const i18n::Locale kJapanese{"ja", std::nullopt};

TEST(StuckNote, QuestionChoicesAndReasons) {
  EXPECT_EQ(stuck_note_question("the studio Web", kEnglish),
            "A note to the studio Web could not be delivered");
  EXPECT_EQ(stuck_note_choices(kEnglish),
            std::make_pair(std::string("Keep trying"), std::string("Drop the note")));
  EXPECT_EQ(stuck_note_choices(kGerman).second,
            *i18n::i18n_text("shell", "note_stuck_drop", kGerman));

  EXPECT_EQ(stuck_note_why("failed: unknown dreamer cadence 'x'", kEnglish),
            "the app did not know where to send it: the name it was addressed to is not one it "
            "knows.");
  EXPECT_EQ(stuck_note_why("spawn: There is no studio named Web. Make it first.", kEnglish),
            "There is no studio named Web. Make it first.");
  EXPECT_EQ(stuck_note_why("  tmux exited 1  ", kEnglish),
            "the app could not start the session that would read it. It said: tmux exited 1");
}

TEST(StuckNote, NoteText) {
  const std::string body = stuck_note_text("the studio Web", std::nullopt, "Ship it",
                                           "7 March 10:00", 3, "boom", kEnglish);
  EXPECT_EQ(body,
            "A note for the studio Web has waited since 7 March 10:00 and could not reach it (3 "
            "tries). It says:\n\nShip it\n\nWhy: the app could not start the session that would "
            "read it. It said: boom\n\nThe app keeps trying quietly, and closes this card once the "
            "note arrives. Keep trying leaves it to do that; Drop the note takes the note out of "
            "the queue.");
  const std::string about =
      stuck_note_text("Web", std::string_view("Acme"), "x", "t", 1, "e", kEnglish);
  EXPECT_TRUE(about.starts_with("A note for Web (about Acme) has waited since t")) << about;

  const std::string exact(240, 'w');
  EXPECT_NE(stuck_note_text("T", std::nullopt, exact, "t", 1, "e", kEnglish).find(exact + "\n"),
            std::string::npos);
  const std::string over = exact + "x";
  EXPECT_NE(
      stuck_note_text("T", std::nullopt, over, "t", 1, "e", kEnglish).find(exact + "\u2026\n"),
      std::string::npos);
  std::string wide;
  for (int i = 0; i < 240; ++i) wide += "\xC3\xA9";  // 240 characters, 480 bytes
  EXPECT_NE(stuck_note_text("T", std::nullopt, wide, "t", 1, "e", kEnglish).find(wide + "\n"),
            std::string::npos);
}

TEST(StuckNote, DropAnswerInAnyLanguage) {
  const std::string german = std::string(*i18n::i18n_text("shell", "note_stuck_drop", kGerman));
  const std::pair<std::string, bool> rows[] = {
      {"Drop the note", true},    {"drop the note", true},
      {"  DROP THE NOTE ", true}, {german, true},
      {"Drop the note.", false},  {"Keep trying", false},
      {"please drop it", false},  {"", false},
  };
  for (const auto& [answer, drop] : rows) EXPECT_EQ(is_stuck_drop_answer(answer), drop) << answer;
}

TEST(MacAutomation, Slugs) {
  const std::pair<const char*, const char*> rows[] = {
      {"Google Chrome", "mac-automation-google-chrome"},
      {"System Events", "mac-automation-system-events"},
      {"Two  Spaces", "mac-automation-two--spaces"},
      {"Finder (beta)", "mac-automation-finder--beta"},
      {"\xC3\x84\xC3\x96", "mac-automation-"},
      {"Caf\xC3\xA9 Bar", "mac-automation-caf--bar"},
  };
  for (const auto& [target, slug] : rows) EXPECT_EQ(automation_card_slug(target), slug) << target;
}

TEST(MacAutomation, Notes) {
  const std::string ask = automation_card_note(false, "Tallowin", "Google Chrome", kEnglish);
  EXPECT_TRUE(
      ask.starts_with("The AI wants to use Google Chrome for you. When you are at this "
                      "Mac, answer *Ask now*: macOS then asks whether Tallowin may use "
                      "Google Chrome"))
      << ask;
  EXPECT_TRUE(
      ask.ends_with("\n\nAI makes mistakes, and everything it does with Google Chrome is "
                    "your responsibility."));
  const std::string off = automation_card_note(true, "Tallowin", "Finder", kEnglish);
  EXPECT_TRUE(
      off.starts_with("macOS has switched Finder off for Tallowin, so the AI could not use "
                      "it. To switch it on: System Settings > Privacy & Security > "
                      "Automation > Tallowin > Finder."))
      << off;
  EXPECT_TRUE(
      off.ends_with("\n\n[Open Automation settings](x-apple.systempreferences:com.apple."
                    "preference.security?Privacy_Automation)"));
}

TEST(MacAutomation, GoAnswersInAnyLanguage) {
  const std::string japanese(*i18n::i18n_text("shell", "ae_ask_now", kJapanese));
  const std::pair<std::string, bool> rows[] = {
      {"ask now", true},     {"  Ask now ", true},    {"It's on now", true},
      {"it's on now", true}, {"It's on now!", false}, {japanese, true},
      {"Not now", false},    {"Leave it off", false}, {"yes", false},
  };
  for (const auto& [answer, go] : rows) EXPECT_EQ(is_automation_go_answer(answer), go) << answer;
}

TEST(MacAutomation, RepliesToTheAgent) {
  EXPECT_EQ(automation_answer_text(true, true, "Finder"),
            "[Answer received from the user] The person did not let this app use Finder now. Do "
            "not try Finder again in this session and do not reach it another way; carry on "
            "without it and say in your report what you could not do.");
  EXPECT_EQ(automation_answer_text(true, false, "Finder"),
            "[Answer received from the user] The person says Finder is switched on for this app "
            "now (System Settings, Privacy & Security, Automation). Run the command that was "
            "refused again, alone, then carry on.");
  EXPECT_EQ(automation_answer_text(false, false, "Finder"),
            "[Answer received from the user] The person is at the computer now and expects macOS "
            "to ask whether this app may use Finder. Run the command that was refused again now, "
            "alone, and let it wait: macOS shows its question and they click Allow. Then carry on "
            "with what you were doing.");
}

}  // namespace
}  // namespace tessaly::decisions::cards
