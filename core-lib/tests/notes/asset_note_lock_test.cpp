// Taking a note for work and clearing locks left behind.
#include <gtest/gtest.h>

#include <chrono>

#include "core-lib/src/notes/asset_note.h"
#include "core-lib/src/notes/note_lock.h"
#include "core/src/clock.h"
#include "core/src/log.h"
#include "core/src/models/asset/record_lock.h"
#include "platform/src/process.h"
#include "platform/src/system.h"
#include "tests/support/test_support.h"

namespace tessaly::notes {
namespace {

using models::asset::AssetStatus;
using models::asset::AudioStatus;
using models::asset::VisualStatus;
using testing::read_file;
using testing::write_file;

constexpr std::int64_t kNow = 1'750'000'000;

class NoteLock : public ::testing::Test {
 protected:
  ManualClock clock_{std::chrono::system_clock::time_point(std::chrono::seconds(kNow))};
  ScopedClock scoped_{clock_};
  testing::TempDir dir_;
  std::filesystem::path note_ = dir_ / "memo.md";

  // A note locked by `lock`, taken `secs_ago`, with the person's own key.
  void write_locked(const std::string& host, std::int64_t secs_ago) {
    write_file(note_,
               "---\nstatus: processing\naudio_status: processing\nvisual_status: done\n"
               "lock: " +
                   host + ":12:" + std::to_string(kNow - secs_ago) + "\nmine: kept\n---\n\nBody\n");
  }
};

TEST_F(NoteLock, TakesAFreeOrLeftBehindNoteAndLeavesAHeldOne) {
  write_file(note_, "---\nstatus: pending\naudio_status: pending\nmine: kept\n---\n\nBody\n");
  auto taken = take_note_for_work(note_, NoteJob::transcription);
  ASSERT_TRUE(taken);
  const auto written = parse_asset_frontmatter(read_file(note_));
  EXPECT_EQ(written.lock, models::asset::new_record_lock());
  EXPECT_EQ(written.status, AssetStatus::Processing);
  EXPECT_EQ(written.audio_status, AudioStatus::Processing);
  EXPECT_EQ(written.visual_status, std::nullopt);
  EXPECT_NE(read_file(note_).find("mine: kept\n---\n\nBody\n"), std::string::npos);

  // Held by another computer for an hour: not taken, not touched.
  write_locked("elsewhere", 3600);
  const std::string before = read_file(note_);
  EXPECT_FALSE(take_note_for_work(note_, NoteJob::captioning));
  EXPECT_EQ(read_file(note_), before);

  // One second later the lock is left behind: taken, the lock replaced.
  clock_.advance(std::chrono::seconds(1));
  ASSERT_TRUE(take_note_for_work(note_, NoteJob::captioning));
  const auto recaptioned = parse_asset_frontmatter(read_file(note_));
  EXPECT_EQ(recaptioned.lock, models::asset::new_record_lock());
  EXPECT_EQ(recaptioned.visual_status, VisualStatus::Processing);

  write_file(note_, "no record\n");
  EXPECT_THROW(take_note_for_work(note_, NoteJob::captioning), Error);
  EXPECT_EQ(read_file(note_), "no record\n");
}

TEST_F(NoteLock, ResetsOnlyLocksLeftBehind) {
  log::Capture cap;
  write_locked("elsewhere", 60);
  const std::string held = read_file(note_);
  EXPECT_FALSE(reset_left_behind_lock(note_));
  EXPECT_EQ(read_file(note_), held);

  write_locked("elsewhere", 7200);
  ASSERT_TRUE(reset_left_behind_lock(note_));
  const auto reset = parse_asset_frontmatter(read_file(note_));
  EXPECT_EQ(reset.lock, std::nullopt);
  EXPECT_EQ(reset.status, AssetStatus::Pending);
  EXPECT_EQ(reset.audio_status, AudioStatus::Pending);
  EXPECT_EQ(reset.visual_status, VisualStatus::Done);  // finished work stays finished
  EXPECT_NE(read_file(note_).find("mine: kept\n---\n\nBody\n"), std::string::npos);
  EXPECT_EQ(cap.find(spdlog::level::info, "Found stale lock on " + note_.string() +
                                              ": elsewhere:12:" + std::to_string(kNow - 7200) +
                                              " (resetting to pending)")
                .size(),
            1u);
  EXPECT_FALSE(reset_left_behind_lock(note_));  // no lock any more
}

}  // namespace
}  // namespace tessaly::notes
