// The small card rules: ask-question repair, phone video names, engine
// choice and pause, off reasons, and the someone-else's section.
#include <gtest/gtest.h>

#include "decisions/src/cards/ask_question_repair.h"
#include "decisions/src/cards/engine_choice.h"
#include "decisions/src/cards/off_reasons.h"
#include "decisions/src/cards/phone_videos.h"
#include "decisions/src/cards/someone_elses.h"

namespace tessaly::decisions::cards {
namespace {

TEST(AskQuestionRepair, StripsTrailingClosingTags) {
  const std::pair<const char*, const char*> rows[] = {
      {"Which bank?</parameter>\n</invoke>", "Which bank?"},
      {"  Which bank?  ", "Which bank?"},
      {"Pick one</b>", "Pick one"},
      {"Use </b> here", "Use </b> here"},
      {"a</x> b</y>", "a</x> b"},
      {"no tags >", "no tags >"},
      {"a</p\n>", "a</p\n>"},
  };
  for (const auto& [in, out] : rows) EXPECT_EQ(strip_trailing_closing_tags(in), out) << in;
}

TEST(AskQuestionRepair, SplitsLeakedParameters) {
  auto two = split_leaked_parameters(
      "Which bank do you use?</parameter>\n<parameter name=\"choices\">SEB|Nordea</parameter>\n"
      "<parameter name=\"note\"></parameter>\n</invoke>");
  ASSERT_TRUE(two);
  EXPECT_EQ(two->head, "Which bank do you use?");
  using P = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(two->parameters, (P{{"choices", "SEB|Nordea"}, {"note", ""}}));

  EXPECT_EQ(split_leaked_parameters("Plain question?"), std::nullopt);
  EXPECT_EQ(split_leaked_parameters("Q <parameter name=\"x"), std::nullopt);
  auto cut = split_leaked_parameters("Q <parameter name=\"a\">1 <parameter name=\"b");
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->parameters, (P{{"a", "1"}}));
}

TEST(PhoneVideos, FoldersAndIdentifiers) {
  const std::pair<const char*, const char*> folders[] = {
      {"2026-03-07T10:11:12+01:00", "Media/phone-videos/2026-03-07"},
      {"2026-03-07", "Media/phone-videos/2026-03-07"},
      {"", "Media/phone-videos/undated"},
      {"2026/03/07", "Media/phone-videos/undated"},
      {"2026-03-0\xC3\xA9", "Media/phone-videos/undated"},
      {"2026-13-45", "Media/phone-videos/2026-13-45"},
      {"2026-3-7", "Media/phone-videos/undated"},
  };
  for (const auto& [date, folder] : folders) EXPECT_EQ(phone_video_folder(date), folder) << date;

  const std::string id80(80, 'a');
  EXPECT_EQ(phone_video_id("iphone:" + id80), id80);
  EXPECT_EQ(phone_video_id("iphone:" + id80 + "a"), std::nullopt);
  EXPECT_EQ(phone_video_id("iphone:ABC-12/x"), "ABC-12/x");
  for (const char* bad : {"iphone:", "IPHONE:abc", "iphone:a b", "iphone:a_b", "abc"}) {
    EXPECT_EQ(phone_video_id(bad), std::nullopt) << bad;
  }
}

TEST(PhoneVideos, LabelsAndTranscriptNames) {
  EXPECT_EQ(send_videos_label(1, ""), "Send the video from my iPhone");
  EXPECT_EQ(send_videos_label(3, "Pixel"), "Send the 3 videos from my Pixel");
  EXPECT_EQ(send_videos_label(0, ""), "Send the 0 videos from my iPhone");
  EXPECT_EQ(video_transcript_file_name("clip.mov"), "clip.transcript.md");
  EXPECT_EQ(video_transcript_file_name("a.b.mov"), "a.b.transcript.md");
  EXPECT_EQ(video_transcript_file_name(".mov"), ".transcript.md");
  EXPECT_EQ(video_transcript_file_name("clip"), "clip.transcript.md");
}

TEST(EngineChoice, ReadsTheLabelOrItsShortForm) {
  const std::pair<const char*, std::optional<EngineChoice>> rows[] = {
      {"Claude (Anthropic)", EngineChoice::ClaudeCode},
      {"  CLAUDE (ANTHROPIC) ", EngineChoice::ClaudeCode},
      {"claude", EngineChoice::ClaudeCode},
      {"ChatGPT (OpenAI)", EngineChoice::Codex},
      {"chatgpt", EngineChoice::Codex},
      {"CHATGPT", EngineChoice::Codex},
      {"Claude Code", std::nullopt},
      {"Codex", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [answer, choice] : rows)
    EXPECT_EQ(engine_choice_from_label(answer), choice) << answer;
}

TEST(EngineChoice, PauseFlag) {
  const std::pair<const char*, bool> rows[] = {
      {"---\npaused: True\n---\n", true},
      {"---\npaused: TRUE\n---\n", true},
      {"---\npaused: \"true\"\n---\n", true},
      {"---\npaused: yes\n---\n", false},
      {"---\npaused: 1\n---\n", false},
      {"---\npaused:\n---\n", false},
      {"paused: true\n", false},
  };
  for (const auto& [note, paused] : rows) EXPECT_EQ(is_paused(note), paused) << note;
}

TEST(OffReasons, ReadsKnownWordsInOrder) {
  using R = std::vector<OffReason>;
  const std::pair<const char*, R> rows[] = {
      {"---\nstatus: open\n---\n", {}},
      {"---\noff_reasons: nice, bad\n---\n", {}},
      {"---\noff_reasons:  broken , writing_ai\n---\n", {OffReason::Broken, OffReason::WritingAi}},
      {"---\noff_reasons: out_of_date,,not_relevant\n---\n",
       {OffReason::OutOfDate, OffReason::NotRelevant}},
      {"---\noff_reasons: misunderstood,misunderstood\n---\n",
       {OffReason::Misunderstood, OffReason::Misunderstood}},
      {"---\noff_reasons: Broken\n---\n", {}},
  };
  for (const auto& [card, reasons] : rows) EXPECT_EQ(card_off_reasons(card), reasons) << card;
  EXPECT_EQ(parse_off_reason(" not_good_enough "), OffReason::NotGoodEnough);
  EXPECT_EQ(parse_off_reason("wrong_question"), OffReason::WrongQuestion);
  EXPECT_EQ(off_reason_word(OffReason::NotGoodEnough), "not_good_enough");
}

std::string section() {
  std::string s = sync_someone_elses_section("T", true);
  return s.substr(3, s.size() - 5);  // between "T\n\n" and the final "\n\n"
}

TEST(SomeoneElses, AddsAndRemovesTheSection) {
  const std::string sec = section();
  EXPECT_TRUE(sec.starts_with(std::string(kSomeoneElsesMarker) +
                              "\n## This vault is someone else's\n\n**This vault is someone "
                              "else's** (it is marked so in its settings)."));
  EXPECT_TRUE(sec.ends_with(kSomeoneElsesMarker));

  const std::string marked = sync_someone_elses_section("# Title\n\nBody\n", true);
  EXPECT_EQ(marked, "# Title\n\n" + sec + "\n\nBody\n");
  EXPECT_EQ(sync_someone_elses_section(marked, true), marked);
  EXPECT_EQ(sync_someone_elses_section(marked, false), "# Title\n\nBody\n");

  // A section at the very end goes with the line feeds before it.
  EXPECT_EQ(sync_someone_elses_section("# Title\n\n\n" + sec + "\n", false), "# Title\n");
  // One marker alone is not a section.
  const std::string lone = "# Title\n" + std::string(kSomeoneElsesMarker) + "\nrest\n";
  EXPECT_EQ(sync_someone_elses_section(lone, false), lone);
  EXPECT_EQ(sync_someone_elses_section(lone, true),
            "# Title\n\n" + sec + "\n\n" + std::string(kSomeoneElsesMarker) + "\nrest\n");
  // A one-line file ends with the closing marker and a blank line.
  EXPECT_EQ(sync_someone_elses_section("# Title", true), "# Title\n\n" + sec + "\n\n");
  EXPECT_EQ(sync_someone_elses_section("plain\n", false), "plain\n");
}

}  // namespace
}  // namespace tessaly::decisions::cards
