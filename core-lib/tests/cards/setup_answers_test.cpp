// Spoken answers to set-up cards in a real registry folder: which cards a
// recording answers, the answered card, a recording without words, and a
// card that cannot be written.
#include "core-lib/src/cards/setup_answers.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "core-lib/src/notes/setup_answer_clip.h"
#include "core/src/clock.h"
#include "core/src/log.h"
#include "core/src/serial/rfc3339.h"
#include "decisions/src/cards/question_card.h"
#include "decisions/src/cards/setup_card.h"
#include "platform/src/fault_injection.h"
#include "test_support.h"

namespace tessaly::cards {
namespace {

namespace stdfs = std::filesystem;
using testing::read_file;
using testing::write_file;

std::string waiting(const std::string& clip) {
  return "---\nslug: setup-business\nquestion: \"What is your business?\"\nstatus: open\n"
         "answer_clip: \"" +
         clip + "\"\nanswer_pending: spoken\n---\n\n# Question\n\nWhat is your business?\n";
}

class SetupAnswerCards : public ::testing::Test {
 protected:
  SetupAnswerCards() : clock_(*serial::parse_rfc3339("2026-12-16T10:00:00.5Z")), scoped_(clock_) {
    write_file(registry_ / "me/questions/setup-business.md", waiting("me/voice/2025/clip.md"));
    write_file(registry_ / "me/questions/setup-team.md", waiting("me/voice/2025/clip.md"));
    write_file(registry_ / "me/questions/setup-case.md", waiting("Me/voice/2025/clip.md"));
    write_file(registry_ / "me/questions/setup-slash.md", waiting("me\\voice\\2025\\clip.md"));
    write_file(registry_ / "me/questions/notes.txt", waiting("me/voice/2025/clip.md"));
    write_file(registry_ / "other/readme.md", waiting("me/voice/2025/clip.md"));
    write_file(
        recording_,
        "---\nstatus: done\naudio_status: done\ntranscription: \"  I run a bakery \"\n---\n");
  }
  std::string card(const std::string& name) { return read_file(registry_ / "me/questions" / name); }

  testing::TempDir dir_;
  stdfs::path registry_ = dir_ / "Registry";
  stdfs::path recording_ = registry_ / "me/voice/2025/clip.md";
  ManualClock clock_;
  ScopedClock scoped_;
};

TEST_F(SetupAnswerCards, ClipPath) {
  EXPECT_EQ(answer_clip_path("/v/Registry", "/v/Registry/me/voice/2025/clip.m4a"),
            "me/voice/2025/clip.m4a");
  EXPECT_EQ(answer_clip_path("/v/Registry/", "/v/Registry/me/a.m4a"), "me/a.m4a");
  EXPECT_FALSE(answer_clip_path("/v/Registry", "/v/Notes/a.m4a"));
  EXPECT_FALSE(answer_clip_path("/v/Registry", "/v/Registry2/a.m4a"));
  EXPECT_FALSE(answer_clip_path("/v/Registry", "/v/Registry/../Notes/a.m4a"));
  EXPECT_FALSE(answer_clip_path("/v/Registry", "/v/Registry"));
}

// Through the start-up pass over waiting cards, as the engine wires it.
TEST_F(SetupAnswerCards, WordsAnswerEveryCardThatWaitsOnTheRecording) {
  const std::string untouched_case = card("setup-case.md");
  const std::string untouched_slash = card("setup-slash.md");
  log::Capture capture;
  notes::settle_waiting_setup_answers(registry_, apply_spoken_setup_answer);
  const std::string answered =
      "---\nslug: setup-business\nquestion: \"What is your business?\"\nstatus: answered\n"
      "answered_via: recording\nanswered_at: 2026-12-16T10:00:00.500+00:00\nanswered_by: "
      "user\n---\n\n# Question\n\nWhat is your business?\n\n"
      "## Answer\n\nI run a bakery\n";
  EXPECT_EQ(card("setup-business.md"), answered);
  auto read = decisions::cards::read_question_card(card("setup-team.md"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->status, "answered");
  EXPECT_EQ(decisions::cards::setup_card_answer_text(card("setup-team.md")), "I run a bakery");
  EXPECT_FALSE(decisions::cards::setup_answer_clip(card("setup-team.md")));
  EXPECT_EQ(card("setup-case.md"), untouched_case);
  EXPECT_EQ(card("setup-slash.md"), untouched_slash);
  EXPECT_EQ(capture.find(spdlog::level::info, "answered with the recording's words").size(), 2u);

  // Applied again, nothing waits on it any more.
  const std::string once = card("setup-business.md");
  apply_spoken_setup_answer(registry_, recording_, std::string("again"));
  EXPECT_EQ(card("setup-business.md"), once);
}

TEST_F(SetupAnswerCards, NoWordsUnlinksAndOutsideRecordingsChangeNothing) {
  log::Capture capture;
  apply_spoken_setup_answer(registry_, dir_ / "Notes/clip.md", std::string("words"));
  EXPECT_TRUE(capture.lines().empty());
  EXPECT_EQ(card("setup-business.md"), waiting("me/voice/2025/clip.md"));

  apply_spoken_setup_answer(registry_, recording_, std::string(" \n\t"));
  EXPECT_EQ(card("setup-business.md"),
            "---\nslug: setup-business\nquestion: \"What is your business?\"\nstatus: open\n---\n\n"
            "# Question\n\nWhat is your business?\n");
  EXPECT_EQ(capture.find(spdlog::level::info, "unlinked: the recording held no words").size(), 2u);
}

TEST_F(SetupAnswerCards, AFailedWriteKeepsThatCardAndTheOthersGoOn) {
  platform::faults::ClearOnExit clear;
  platform::faults::fail_next("write", ENOSPC);
  log::Capture capture;
  apply_spoken_setup_answer(registry_, recording_, std::string("I run a bakery"));
  EXPECT_EQ(capture.find(spdlog::level::warn, "Setup answer: could not write").size(), 1u);
  const int waiting_still = (card("setup-business.md") == waiting("me/voice/2025/clip.md")) +
                            (card("setup-team.md") == waiting("me/voice/2025/clip.md"));
  EXPECT_EQ(waiting_still, 1);
  EXPECT_EQ(capture.find(spdlog::level::info, "answered with the recording's words").size(), 1u);
}

}  // namespace
}  // namespace tessaly::cards
