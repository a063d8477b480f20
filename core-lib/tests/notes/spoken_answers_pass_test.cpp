// The spoken-answers queue pass over recording notes in every state, and the
// timer that repeats it on the process clock.
#include "core-lib/src/notes/spoken_answers_pass.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

#include "core-lib/src/notes/asset_note.h"
#include "core/src/clock.h"
#include "core/src/log.h"
#include "test_support.h"

namespace tessaly::notes {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

class QueuePass : public ::testing::Test {
 protected:
  QueuePass() {
    pass_.queue = dir_ / "spoken-answers.json";
    pass_.vault = "/vault";
    pass_.apply = [this](const QueuedSpokenAnswer& e, const std::optional<std::string>&,
                         const std::optional<std::string>& words) {
      applied_.push_back(e.id + "|" + words.value_or("-"));
    };
    pass_.retranscribe = [this](const std::string& asset) { retranscribed_.push_back(asset); };
  }
  fs::path note(const std::string& name, const std::string& audio_status) {
    const fs::path path = dir_ / name;
    write_file(path, "---\nstatus: done\naudio_status: " + audio_status +
                         "\n---\n\n## Transcription\n\nthe words\n");
    return path;
  }
  QueuedSpokenAnswer entry(std::string id, const fs::path& asset, std::uint32_t retries = 0,
                           std::string intent = R"({"kind":"answer","card":"Cards/a.md"})") {
    QueuedSpokenAnswer e;
    e.id = std::move(id);
    e.asset = asset.string();
    e.intent.json = std::move(intent);
    e.queued_at = "2025-03-04T05:06:07Z";
    e.retries = retries;
    return e;
  }
  std::vector<QueuedSpokenAnswer> queue() { return read_spoken_answers_queue(pass_.queue); }

  testing::TempDir dir_;
  SpokenAnswersPass pass_;
  std::vector<std::string> applied_, retranscribed_;
};

TEST_F(QueuePass, EachStatusGetsItsStep) {
  const auto done = note("done.md", "done");
  const auto pending = note("pending.md", "pending");
  const auto failed = note("failed.md", "failed");
  write_file(dir_ / "plain.md", "no front matter");
  write_spoken_answers_queue(pass_.queue,
                             {entry("d", done), entry("p", pending), entry("f", failed, 2),
                              entry("plain", dir_ / "plain.md")});
  log::Capture capture;
  process_spoken_answers_queue(pass_);
  EXPECT_EQ(applied_, std::vector<std::string>{"d|the words"});
  EXPECT_EQ(retranscribed_, std::vector<std::string>{failed.string()});
  auto left = queue();
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(left[0], entry("p", pending));
  EXPECT_EQ(left[1].retries, 3u);
  EXPECT_EQ(left[2], entry("plain", dir_ / "plain.md"));
  EXPECT_EQ(capture
                .find(spdlog::level::warn, "Spoken answer f: the recording " + failed.string() +
                                               " could not be read; trying again (3 of 3)")
                .size(),
            1u);
  EXPECT_EQ(capture.lines().size(), 1u);
}

TEST_F(QueuePass, GivingUpIsSaidOnceAndNamesTheDestination) {
  const auto failed = note("failed.md", "failed");
  write_spoken_answers_queue(pass_.queue,
                             {entry("a", failed, 3), entry("m", failed, 3, R"({"kind":"map"})")});
  log::Capture capture;
  process_spoken_answers_queue(pass_);
  process_spoken_answers_queue(pass_);
  auto errors = capture.find(spdlog::level::err, "Spoken answer");
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].message, "Spoken answer a: could not read the recording " + failed.string() +
                                   " for Cards/a.md after 4 attempts; kept, with its card waiting "
                                   "on it (Try again on the card)");
  EXPECT_NE(errors[1].message.find("for its destination after 4 attempts"), std::string::npos);
  for (const auto& e : queue()) EXPECT_TRUE(e.gave_up);
  EXPECT_TRUE(retranscribed_.empty());

  // Transcribed after all: delivered, whatever gave_up says.
  note("failed.md", "done");
  process_spoken_answers_queue(pass_);
  EXPECT_EQ(applied_.size(), 2u);
  EXPECT_TRUE(queue().empty());
}

// Only a note that is not found is gone; a note that cannot be read for any
// other reason keeps its answer queued, undelivered.
TEST_F(QueuePass, OnlyAMissingNoteCountsAsGone) {
  const auto held = note("held.md", "done");
  const auto latin1 = dir_ / "latin1.md";
  write_file(latin1, "---\naudio_status: done\n---\ncaf\xe9\n");
  write_spoken_answers_queue(
      pass_.queue, {entry("gone", dir_ / "gone.md"), entry("held", held), entry("latin1", latin1)});
  pass_.read_note = [&](const fs::path& path) -> std::string {
    if (path == held) throw std::system_error(EIO, std::generic_category(), "read");
    return read_note_file(path);
  };
  log::Capture capture;
  process_spoken_answers_queue(pass_);
  EXPECT_EQ(applied_, std::vector<std::string>{"gone|-"});
  EXPECT_EQ(capture
                .find(spdlog::level::warn, "Spoken answer gone: the recording " +
                                               (dir_ / "gone.md").string() + " is gone")
                .size(),
            1u);
  EXPECT_EQ(capture.find(spdlog::level::warn, "Spoken answer held: could not read").size(), 1u);
  auto left = queue();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].id, "held");
  EXPECT_EQ(left[1].id, "latin1");

  // A gone note's answer leaves even when its delivery fails.
  pass_.apply = [](const auto&, const auto&, const auto&) { throw Error("no vault"); };
  write_spoken_answers_queue(pass_.queue, {entry("gone", dir_ / "gone.md")});
  process_spoken_answers_queue(pass_);
  EXPECT_TRUE(queue().empty());
}

TEST_F(QueuePass, NoQueueDoesNothing) {
  log::Capture capture;
  process_spoken_answers_queue(pass_);
  EXPECT_FALSE(fs::exists(pass_.queue));
  EXPECT_TRUE(capture.lines().empty());
}

TEST(SpokenAnswersTimer, PassesEveryPeriodNoneAtStartNoneSkipped) {
  ManualClock clock;
  ScopedClock use_clock(clock);
  int passes = 0;
  SpokenAnswersTimer timer([&] {
    ++passes;
    if (passes == 2) throw Error("broken");
  });
  timer.poll();
  EXPECT_EQ(passes, 0);
  clock.advance(std::chrono::seconds(179));
  timer.poll();
  EXPECT_EQ(passes, 0);
  clock.advance(std::chrono::seconds(1));
  timer.poll();
  EXPECT_EQ(passes, 1);
  // A long wait: the ticks that fell due come one after the other; a failed
  // pass does not stop the timer.
  clock.advance(std::chrono::seconds(3 * 180));
  timer.poll();
  EXPECT_EQ(passes, 4);
}

TEST(SpokenAnswersStart, PassEveryTimeTimerOnce) {
  int passes = 0, timers = 0;
  start_spoken_answers_processing([&] { ++passes; }, [&] { ++timers; });
  start_spoken_answers_processing([&] { ++passes; }, [&] { ++timers; });
  EXPECT_EQ(passes, 2);
  EXPECT_EQ(timers, 1);
}

}  // namespace
}  // namespace tessaly::notes
