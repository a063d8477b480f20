// Delivering the answers that wait on one recording: what leaves the queue,
// what stays, and what is said about it.
#include "core-lib/src/notes/spoken_answers_delivery.h"

#include <gtest/gtest.h>

#include "core/src/log.h"
#include "test_support.h"

namespace tessaly::notes {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

class Delivery : public ::testing::Test {
 protected:
  QueuedSpokenAnswer entry(std::string id, const fs::path& asset) {
    QueuedSpokenAnswer e;
    e.id = std::move(id);
    e.asset = asset.string();
    e.intent.json = R"({"kind":"answer","card":"Cards/a.md"})";
    e.queued_at = "2025-03-04T05:06:07Z";
    return e;
  }
  std::vector<std::string> ids() {
    std::vector<std::string> out;
    for (const auto& e : read_spoken_answers_queue(queue_)) out.push_back(e.id);
    return out;
  }
  // Applies by the entry's id: "fail-*" throws a plain error, "nocard-*" a
  // NoCardError; every call is recorded.
  ApplySpokenAnswer apply_ = [this](const QueuedSpokenAnswer& e,
                                    const std::optional<std::string>& vault,
                                    const std::optional<std::string>& words) {
    calls_.push_back(e.id + "|" + vault.value_or("-") + "|" + words.value_or("-"));
    if (e.id.rfind("fail", 0) == 0) throw Error("the studio refused it");
    if (e.id.rfind("nocard", 0) == 0) throw NoCardError("Cards/a.md");
  };

  testing::TempDir dir_;
  fs::path queue_ = dir_ / "spoken-answers.json";
  fs::path rec_ = dir_ / "rec.md";
  fs::path other_ = dir_ / "other.md";
  std::vector<std::string> calls_;
};

TEST_F(Delivery, ARecordingNothingWaitsOnLeavesTheFileAlone) {
  write_file(rec_, "note");
  write_spoken_answers_queue(queue_, {entry("a", other_)});
  const std::string before = read_file(queue_);
  EXPECT_TRUE(deliver_spoken_answers(queue_, std::nullopt, rec_.string(), "w", apply_));
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(read_file(queue_), before);
  EXPECT_TRUE(deliver_spoken_answers(dir_ / "none.json", std::nullopt, rec_.string(), "w", apply_));
  EXPECT_FALSE(fs::exists(dir_ / "none.json"));
}

TEST_F(Delivery, AppliedAnswersLeaveFailedOnesStayBehindOthers) {
  write_file(rec_, "note");
  write_spoken_answers_queue(queue_,
                             {entry("ok-1", rec_), entry("fail-2", rec_), entry("x", other_)});
  log::Capture capture;
  EXPECT_FALSE(deliver_spoken_answers(queue_, "/vault", rec_.string(), "words", apply_));
  EXPECT_EQ(calls_, (std::vector<std::string>{"ok-1|/vault|words", "fail-2|/vault|words"}));
  EXPECT_EQ(ids(), (std::vector<std::string>{"x", "fail-2"}));
  EXPECT_EQ(capture
                .find(spdlog::level::warn,
                      "Spoken answer fail-2: the studio refused it; kept, with its recording, to "
                      "be tried again")
                .size(),
            1u);
}

TEST_F(Delivery, AMissingCardIsReportedOnceWithTheWords) {
  write_file(rec_, "note");
  struct Case {
    std::optional<std::string> words;
    std::string excerpt;
  };
  for (const Case& c :
       {Case{"  the words \n", " (\"the words\")"}, Case{"   ", ""}, Case{std::nullopt, ""}}) {
    SCOPED_TRACE(c.excerpt);
    write_spoken_answers_queue(queue_, {entry("nocard-1", rec_)});
    log::Capture capture;
    EXPECT_FALSE(deliver_spoken_answers(queue_, std::nullopt, rec_.string(), c.words, apply_));
    EXPECT_FALSE(deliver_spoken_answers(queue_, std::nullopt, rec_.string(), c.words, apply_));
    auto lines = capture.find(spdlog::level::err, "Spoken answer nocard-1: ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message,
              "Spoken answer nocard-1: its card Cards/a.md is not on this "
              "computer; the recording " +
                  rec_.string() + " and its words" + c.excerpt + " are kept, not applied");
    auto left = read_spoken_answers_queue(queue_);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].no_card);
  }
}

// Only a recording note that is not found counts as gone: its failed answers
// are dropped, since nothing is left to try again with.
TEST_F(Delivery, AnswersOfAGoneRecordingAreDroppedOnFailure) {
  write_spoken_answers_queue(queue_,
                             {entry("fail-1", rec_), entry("nocard-2", rec_), entry("x", other_)});
  log::Capture capture;
  EXPECT_TRUE(deliver_spoken_answers(queue_, std::nullopt, rec_.string(), std::nullopt, apply_));
  EXPECT_EQ(ids(), std::vector<std::string>{"x"});
  EXPECT_EQ(capture.find(spdlog::level::warn, "Spoken answer fail-1: the studio refused it").size(),
            1u);
  EXPECT_EQ(capture.find(spdlog::level::err, "Spoken answer").size(), 0u);

  EXPECT_TRUE(recording_note_gone(rec_));
  write_file(dir_ / "plain", "x");
  EXPECT_FALSE(recording_note_gone(dir_ / "plain" / "rec.md"));  // not a folder: not "not found"
}

}  // namespace
}  // namespace tessaly::notes
