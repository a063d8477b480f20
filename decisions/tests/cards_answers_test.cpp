// Answers on cards: attachments, set-up cards answered by voice, and the
// spoken-answer keys that travel on a card while its recording is
// transcribed.
#include <gtest/gtest.h>

#include "card_forms.h"
#include "decisions/src/cards/answer_attachment.h"
#include "decisions/src/cards/setup_card.h"
#include "decisions/src/cards/spoken_answer.h"

namespace tessaly::decisions::cards {
namespace {

const i18n::Locale kEnglish{"en", std::nullopt};
const i18n::Locale kGerman{"de", std::nullopt};

TEST(AnswerAttachments, FolderOfACardOrASteer) {
  const std::pair<const char*, std::optional<std::string>> rows[] = {
      {"_steer", "attachments/steers"},
      {" _steer ", "attachments/steers"},
      {"q-20260301-rent", "attachments/q-20260301-rent"},
      {"  q-20260301-rent\n", "attachments/q-20260301-rent"},
      {"setup_bank-2", "attachments/setup_bank-2"},
      // Slugs from outside that would leave the attachments folder, or name it.
      {"../secrets", std::nullopt},
      {"..", std::nullopt},
      {"a/b", std::nullopt},
      {"a\\b", std::nullopt},
      {"/etc", std::nullopt},
      {"Q-20260301-Rent", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"a b", std::nullopt},
      {"caf\xC3\xA9", std::nullopt},
  };
  for (const auto& [slug, folder] : rows) EXPECT_EQ(attachment_folder(slug), folder) << slug;
}

TEST(AnswerAttachments, RefusesEmptyAndTooLargeFiles) {
  EXPECT_EQ(attachment_refusal("a.pdf", 0, kEnglish), "a.pdf is empty, so it was not attached.");
  EXPECT_EQ(attachment_refusal("a.pdf", 26'214'400, kEnglish), std::nullopt);
  EXPECT_EQ(attachment_refusal("a.pdf", 26'214'401, kEnglish),
            "a.pdf is over 25 MB, so it was not attached.");
  EXPECT_EQ(attachment_refusal("a.pdf", 1, kEnglish), std::nullopt);
  // Another language falls back to English until its table has the text.
  EXPECT_EQ(attachment_refusal("b.png", 0, kGerman), "b.png is empty, so it was not attached.");
}

TEST(AnswerAttachments, StoredFileNames) {
  const std::string stem100(96, 'a');
  const std::string ext11 = ".abcdefghij";  // 11 bytes with its dot
  const std::string long_ext = std::string(89, 'b') + ext11;
  const std::pair<std::string, std::string> rows[] = {
      {"/home/me/Scan 1.pdf", "p-Scan-1.pdf"},
      {"C:\\Users\\me\\Tax  return (2025).pdf", "p-Tax-return-2025-.pdf"},
      {"  ?!  ", "p-file"},
      {".hidden", "p-hidden"},
      {"a -- b", "p-a-b"},
      {"Résumé.docx", "p-Résumé.docx"},
      {"dir/", "p-file"},
      {stem100 + ".pdf", "p-" + std::string(76, 'a') + ".pdf"},
      {long_ext, "p-" + long_ext.substr(0, 80)},
  };
  for (const auto& [path, name] : rows) EXPECT_EQ(attachment_file_name(path, "p"), name) << path;
  EXPECT_EQ(attachment_file_name(stem100 + ".pdf", "p").size(), 2u + 80u);
}

TEST(AnswerAttachments, ListsAttachmentsUnderTheAnswer) {
  EXPECT_EQ(
      answer_with_attachments("  Yes, see the scan. ", {"scan.pdf", " notes.txt ", "  "}, kEnglish),
      "Yes, see the scan.\n\nAttached:\n- scan.pdf\n- notes.txt");
  EXPECT_EQ(answer_with_attachments("It is in scan.pdf", {"scan.pdf"}, kEnglish),
            "It is in scan.pdf");
  EXPECT_EQ(answer_with_attachments("", {"scan.pdf"}, kEnglish), "Attached:\n- scan.pdf");
  EXPECT_EQ(answer_with_attachments(" ok ", {}, kEnglish), "ok");
}

const std::string kOpenSetupCard =
    "---\nentity_type: question\nslug: setup-bank\nstatus: open\nnote: \"Tell me more\"\n---\n\n"
    "# Which bank?\n";

TEST(SetupCard, LinksAndUnlinksARecording) {
  auto linked = link_answer_clip(kOpenSetupCard, "Media/voice/a \"b\".m4a");
  ASSERT_TRUE(linked);
  EXPECT_EQ(*linked,
            "---\nentity_type: question\nslug: setup-bank\nstatus: open\nnote: \"Tell me "
            "more\"\nanswer_clip: \"Media/voice/a \\\"b\\\".m4a\"\nanswer_pending: spoken\n---\n\n"
            "# Which bank?\n");
  EXPECT_EQ(setup_answer_clip(*linked), "Media/voice/a \"b\".m4a");

  auto answered_card = "---\nslug: s\nstatus: answered\n---\n\nbody\n";
  auto linked_answered = link_answer_clip(answered_card, "x.m4a");
  ASSERT_TRUE(linked_answered);
  EXPECT_EQ(*linked_answered,
            "---\nslug: s\nstatus: answered\nanswer_clip: \"x.m4a\"\n---\n\nbody\n");

  EXPECT_EQ(unlink_answer_clip(*linked),
            std::optional<std::string>("---\nentity_type: question\nslug: setup-bank\nstatus: "
                                       "open\nnote: \"Tell me more\"\n---\n\n# Which bank?\n"));
  EXPECT_EQ(link_answer_clip("no front matter", "x"), std::nullopt);
  EXPECT_EQ(unlink_answer_clip("no front matter"), std::nullopt);
}

TEST(SetupCard, AnswersAnOpenCard) {
  auto linked = link_answer_clip(kOpenSetupCard, "x.m4a");
  auto answered = answer_setup_card(*linked, "  Nordea and a Visa card \n", "2026-03-07T10:00:00Z");
  ASSERT_TRUE(answered);
  EXPECT_EQ(*answered,
            "---\nentity_type: question\nslug: setup-bank\nstatus: answered\nanswered_via: "
            "recording\nanswered_at: 2026-03-07T10:00:00Z\nanswered_by: user\n---\n\n# Which "
            "bank?\n\n## Answer\n\nNordea and a Visa card\n");
  EXPECT_EQ(setup_card_answer_text(*answered), "Nordea and a Visa card");
  EXPECT_EQ(answer_setup_card(*linked, " \n\t", "t"), std::nullopt);
  EXPECT_EQ(answer_setup_card("no front matter", "words", "t"), std::nullopt);
}

TEST(SetupCard, AnswerTimeFromOutsideCannotAddKeys) {
  auto answered = answer_setup_card(kOpenSetupCard, "yes", "2026-03-07\nstatus: open");
  ASSERT_TRUE(answered);
  EXPECT_NE(answered->find("answered_at: \"2026-03-07\\nstatus: open\"\n"), std::string::npos)
      << *answered;
  EXPECT_EQ(answered->find("\nstatus: open"), std::string::npos);
}

TEST(SetupCard, ASecondSpokenAnswerExtendsTheFirst) {
  auto first = answer_setup_card(kOpenSetupCard, "Nordea", "t1");
  auto second = answer_setup_card(*first, "And a Visa card.", "t2");
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->ends_with("## Answer\n\nNordea\n\nAnd a Visa card.\n")) << *second;
  EXPECT_EQ(setup_card_answer_text(*second), "Nordea\n\nAnd a Visa card.");
  EXPECT_NE(second->find("answered_at: t1\n"), std::string::npos);

  // With the heading written twice, the last one is read and rewritten.
  std::string twice =
      "---\nstatus: answered\n---\n\n## Answer\n\nold\n\n## Answer\n\nNordea\n\nnotes\n";
  EXPECT_EQ(setup_card_answer_text(twice), "Nordea\n\nnotes");
  EXPECT_EQ(answer_setup_card(twice, "Visa", "t"),
            "---\nstatus: answered\nanswered_via: recording\n---\n\n## Answer\n\nold\n\n## "
            "Answer\n\nNordea\n\nnotes\n\nVisa\n");

  // A heading in lower case is read and rewritten the same way, so the
  // second answer is kept.
  std::string lower = "---\nstatus: answered\n---\n\n## answer\n\nNordea\n";
  EXPECT_EQ(setup_card_answer_text(lower), "Nordea");
  EXPECT_EQ(answer_setup_card(lower, "Visa", "t"),
            "---\nstatus: answered\nanswered_via: recording\n---\n\n## answer\n\nNordea\n\nVisa\n");

  // An answered card without the heading still gets the words.
  EXPECT_EQ(answer_setup_card("---\nstatus: answered\n---\n\nbody\n", "Visa", "t"),
            "---\nstatus: answered\nanswered_via: recording\n---\n\nbody\n\n## Answer\n\nVisa\n");
}

TEST(SetupCard, ReadsTheRecordedAnswer) {
  const std::pair<std::string, std::optional<std::string>> rows[] = {
      {"---\nstatus: \"answered\"\n---\n## Answer\n\n  words \n", "words"},
      {"---\nstatus: open\n---\n## Answer\n\nwords\n", std::nullopt},
      {"---\nstatus: answered\n---\nno heading\n", std::nullopt},
      {"---\nstatus: answered\n---\n## Answer\n\n \n", std::nullopt},
      {"---\nstatus: answered\n---\n## Answer", std::nullopt},
      // Without front matter a card has no status, so no recorded answer.
      {"title\nstatus: answered\n---\n## Answer\nwords", std::nullopt},
      {"---\n---\nstatus: answered\n## Answer\nwords", std::nullopt},
      {"---\nstatus:answered\n---\n## Answer\nwords", "words"},
      {"---\nstatus: answered\n---\n## Answers\nwords", std::nullopt},
  };
  for (const auto& [card, text] : rows) EXPECT_EQ(setup_card_answer_text(card), text) << card;
  EXPECT_EQ(merge_answers(std::nullopt, " a "), "a");
  EXPECT_EQ(merge_answers(" a ", " "), "a");
  EXPECT_EQ(merge_answers("a", "b"), "a\n\nb");
}

TEST(SetupCard, ASecondSpokenAnswerKeepsTheFirstWhateverTheStatusQuoting) {
  for (const auto& line : testing::status_lines("answered")) {
    for (const auto& card :
         testing::every_form("---\nslug: setup-bank\n" + line +
                             "\n---\n\n# Which bank?\n\n## Answer\n\nNordea\n")) {
      SCOPED_TRACE(card);
      EXPECT_EQ(setup_card_answer_text(card), "Nordea");
      auto second = answer_setup_card(card, "And a Visa card.", "t2");
      if (!second) {
        ADD_FAILURE() << "not answered";
        continue;
      }
      EXPECT_TRUE(second->ends_with("\n\nNordea\n\nAnd a Visa card.\n")) << *second;
      EXPECT_EQ(setup_card_answer_text(*second), "Nordea\n\nAnd a Visa card.");
      EXPECT_EQ(second->find("answered_at"), std::string::npos) << "answered again";
    }
  }
}

const std::string kOpenCard =
    "---\nslug: q-20260301-rent\nstatus: open\n---\n\nWhat is the rent?\n";

TEST(SpokenAnswers, MarksAndReadsTheState) {
  auto spoken = mark_answer_spoken(kOpenCard, "Media/a.m4a", 12);
  ASSERT_TRUE(spoken);
  EXPECT_EQ(*spoken,
            "---\nslug: q-20260301-rent\nstatus: open\nanswer_pending: spoken\nanswer_recording: "
            "\"Media/a.m4a\"\nanswer_recording_seconds: 12\n---\n\nWhat is the rent?\n");
  EXPECT_EQ(question_card_answer_state(*spoken), (SpokenAnswerState{"Media/a.m4a", 12}));

  auto again = mark_answer_spoken(*spoken, "Media/b.m4a", 3);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again,
            "---\nslug: q-20260301-rent\nstatus: open\nanswer_pending: spoken\nanswer_recording: "
            "\"Media/b.m4a\"\nanswer_recording_seconds: 3\n---\n\nWhat is the rent?\n");

  auto odd = mark_answer_spoken(kOpenCard, "C:\\a \"b\".m4a", 1);
  ASSERT_TRUE(odd);
  EXPECT_NE(odd->find("answer_recording: \"C:\\\\a \\\"b\\\".m4a\"\n"), std::string::npos) << *odd;

  auto injected = mark_answer_spoken(kOpenCard, "a.m4a\nstatus: answered", 1);
  ASSERT_TRUE(injected);
  EXPECT_EQ(injected->find("\nstatus: answered"), std::string::npos) << *injected;

  EXPECT_EQ(mark_answer_spoken("---\nstatus: answered\n---\n", "a", 1), std::nullopt);
  EXPECT_EQ(mark_answer_spoken("---\nslug: x\n---\n", "a", 1), std::nullopt);
}

TEST(SpokenAnswers, UnreadableRecordings) {
  auto unreadable = mark_recording_unreadable(*mark_answer_spoken(kOpenCard, "a.m4a", 5));
  ASSERT_TRUE(unreadable);
  EXPECT_EQ(*unreadable,
            "---\nslug: q-20260301-rent\nstatus: open\nanswer_pending: "
            "recording_unreadable\n---\n\nWhat is the rent?\n");
  EXPECT_TRUE(is_recording_unreadable(*unreadable));
  EXPECT_EQ(question_card_answer_state(*unreadable), std::nullopt);

  // Marked spoken afterwards, it reads as spoken.
  auto spoken = mark_answer_spoken(*unreadable, "b.m4a", 2);
  EXPECT_FALSE(is_recording_unreadable(*spoken));
  EXPECT_EQ(question_card_answer_state(*spoken), (SpokenAnswerState{"b.m4a", 2}));

  // A card closed while the recording was read loses its spoken keys only.
  std::string closed =
      "---\nstatus: answered\nanswer_pending: spoken\nanswer_recording: \"a\"\n"
      "answer_recording_seconds: 4\n---\nbody\n";
  EXPECT_EQ(mark_recording_unreadable(closed), "---\nstatus: answered\n---\nbody\n");
  EXPECT_FALSE(is_recording_unreadable(
      "---\nstatus: answered\nanswer_pending: recording_unreadable\n---\n"));
  EXPECT_EQ(mark_recording_unreadable("no front matter"), std::nullopt);
}

TEST(SpokenAnswers, AnswerStateNeedsARecording) {
  EXPECT_EQ(question_card_answer_state("---\nstatus: open\nanswer_pending: spoken\n---\n"),
            std::nullopt);
  EXPECT_EQ(question_card_answer_state(
                "---\nstatus: open\nanswer_pending: spoken\n"
                "answer_recording: \"r.m4a\"\nanswer_recording_seconds: 12s\n---\n"),
            (SpokenAnswerState{"r.m4a", 0}));
  EXPECT_EQ(question_card_answer_state("---\nstatus: dismissed\nanswer_pending: spoken\n"
                                       "answer_recording: r\n---\n"),
            std::nullopt);
}

TEST(SpokenAnswers, ClearsOnlyItsOwnKeys) {
  std::string card =
      "---\nstatus: open\nanswer_pending: other\nanswer_pending: spoken\nanswer_recording: "
      "\"a\"\nanswer_recording_seconds: 3\nanswer_recordings: keep\n---\n\n\nbody\n";
  EXPECT_EQ(clear_spoken_answer_keys(card),
            "---\nstatus: open\nanswer_pending: other\nanswer_recordings: keep\n---\n\n\nbody\n");
}

TEST(SpokenAnswers, ClearsWholeEntriesAndNeverLinesOfOtherValues) {
  struct Row {
    std::string yaml;
    std::string kept;
  };
  const Row rows[] = {
      // A double-quoted question over several lines, one of which reads like a key.
      {"status: open\nquestion: \"Which one?\nanswer_pending: spoken\nthat one\"\n"
       "answer_pending: spoken\n",
       "status: open\nquestion: \"Which one?\nanswer_pending: spoken\nthat one\""},
      // Block scalars whose lines read like keys.
      {"context: |\n  answer_recording: a.m4a\n  answer_recording_seconds: 2\n"
       "answer_recording: \"b\"\n",
       "context: |\n  answer_recording: a.m4a\n  answer_recording_seconds: 2"},
      {"note: >-\n  answer_pending: spoken\n\n  more\nanswer_pending: recording_unreadable\n",
       "note: >-\n  answer_pending: spoken\n\n  more"},
      // Our own keys with values over several lines go whole.
      {"status: open\nanswer_recording: |\n  Media/a.m4a\nanswer_recording_seconds: 3\nslug: q\n",
       "status: open\nslug: q"},
      {"answer_recording: \"Media/a\n  b.m4a\"\nstatus: open\n", "status: open"},
      {"status: open\nanswer_recording:\n- a.m4a\n- b.m4a\n\nslug: q\n", "status: open\n\nslug: q"},
      // Their values read in any quoting.
      {"answer_pending: 'spoken'  # waiting\nanswer_recording_seconds: \"3\"\nstatus: open\n",
       "status: open"},
      {"answer_pending: \"recording_unreadable\"\nstatus: open\n", "status: open"},
      {"answer_pending: 'other'\nstatus: open\n", "answer_pending: 'other'\nstatus: open"},
  };
  for (const auto& r : rows) {
    const std::string card = "---\n" + r.yaml + "---\n\nbody\n";
    SCOPED_TRACE(card);
    EXPECT_EQ(clear_spoken_answer_keys(card), "---\n" + r.kept + "\n---\n\nbody\n");
  }
}

TEST(SpokenAnswers, MarksAndClearsCardsInEveryForm) {
  for (const auto& line : testing::status_lines("open")) {
    for (const auto& card : testing::every_form("---\nslug: q\n" + line +
                                                "\nanswer_pending: 'spoken'\n---\n\nbody\n")) {
      SCOPED_TRACE(card);
      auto spoken = mark_answer_spoken(card, "r.m4a", 4);
      if (!spoken) {
        ADD_FAILURE() << "not marked";
        continue;
      }
      EXPECT_EQ(question_card_answer_state(*spoken), (SpokenAnswerState{"r.m4a", 4}));
      EXPECT_EQ(spoken->find("'spoken'"), std::string::npos) << *spoken;
      auto unreadable = mark_recording_unreadable(*spoken);
      ASSERT_TRUE(unreadable);
      EXPECT_TRUE(is_recording_unreadable(*unreadable));
      EXPECT_EQ(unreadable->find("answer_recording"), std::string::npos) << *unreadable;
    }
  }
}

TEST(SpokenAnswers, BodyKeepsItsLeadingBlankLines) {
  std::string card = "---\nstatus: open\n---\n\n\nbody\n";
  EXPECT_EQ(set_card_fields_keep_body(card, {{"a", "1"}}),
            "---\nstatus: open\na: 1\n---\n\n\nbody\n");
  EXPECT_TRUE(mark_answer_spoken(card, "r", 1)->ends_with("---\n\n\nbody\n"));
  EXPECT_EQ(set_card_fields_keep_body("plain", {{"a", "1"}}), std::nullopt);
}

TEST(SpokenAnswers, CardNumbers) {
  const std::pair<const char*, std::optional<std::uint32_t>> rows[] = {
      {"12", 12},
      {" +7 ", 7},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"-3", std::nullopt},
      {"", std::nullopt},
      {"1 2", std::nullopt},
      {"4294967295", 4294967295u},
      {"4294967296", std::nullopt},
      {"12s", std::nullopt},
      {"++1", std::nullopt},
  };
  for (const auto& [text, n] : rows) EXPECT_EQ(parse_card_number(text), n) << text;
}

TEST(SpokenAnswers, ComposesTheAnswer) {
  EXPECT_EQ(compose_card_answer(" typed ", " spoken ", {}, kEnglish), "typed\n\nspoken");
  EXPECT_EQ(compose_card_answer(std::nullopt, "spoken", {"a.pdf"}, kEnglish),
            "spoken\n\nAttached:\n- a.pdf");
  EXPECT_EQ(compose_card_answer(" ", std::nullopt, {}, kEnglish), std::nullopt);
  EXPECT_EQ(compose_card_answer(std::nullopt, std::nullopt, {"x"}, kEnglish), "Attached:\n- x");
}

TEST(SpokenAnswers, DestinationGapsAndRunningLabel) {
  using namespace spoken;
  const std::pair<SpokenDestination, std::optional<std::string>> rows[] = {
      {Card{"q-1"}, std::nullopt},
      {Card{" "}, "no card"},
      {CardWithReasons{"", {}}, "no card"},
      {CardWithReasons{"q", {}}, "no reason picked"},
      {CardWithReasons{"q", {OffReason::Broken}}, std::nullopt},
      {Map{"acme", ""}, "no map"},
      {Map{"acme", "radar"}, std::nullopt},
      {Studio{"\t"}, "no studio"},
      {Period{"", "2026-W10"}, "no period"},
      {Period{"books", "2026-W10"}, std::nullopt},
      {Other{""}, "no card"},
      {Other{"x"}, std::nullopt},
  };
  for (const auto& [destination, gap] : rows) EXPECT_EQ(spoken_destination_gap(destination), gap);

  EXPECT_EQ(card_running_label("Done"), std::nullopt);
  EXPECT_EQ(card_running_label("sent"), std::nullopt);
  EXPECT_EQ(card_running_label("REVIEW"), std::nullopt);
  EXPECT_EQ(card_running_label("open"), "running");
  EXPECT_EQ(card_running_label(std::nullopt), "running");
}

}  // namespace
}  // namespace tessaly::decisions::cards
