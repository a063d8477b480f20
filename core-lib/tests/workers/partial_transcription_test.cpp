// The partial callback of a running transcription: progress events on every
// segment, the note's transcript written on segments 1, 20, 40, ...
#include "core-lib/src/workers/partial_transcription.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

#include "core-lib/src/notes/asset_note.h"
#include "core/src/log.h"
#include "platform/src/fault_injection.h"
#include "tests/support/test_support.h"

namespace tessaly::workers {
namespace {

using testing::read_file;
using testing::write_file;

class RecordingEmitter final : public runtime::EventEmitter {
 public:
  void emit(std::string_view name, nlohmann::json payload) override {
    std::lock_guard lock(mu_);
    events.emplace_back(std::string(name), std::move(payload));
  }
  std::vector<std::pair<std::string, nlohmann::json>> events;

 private:
  std::mutex mu_;
};

PartialTranscript segment(std::uint32_t n, float progress = 0,
                          std::optional<double> secs = std::nullopt) {
  PartialTranscript u;
  u.segment_count = n;
  u.segment_text = "s" + std::to_string(n);
  for (std::uint32_t i = 1; i <= n; ++i) u.text_so_far += "s" + std::to_string(i) + " ";
  u.progress = progress;
  u.transcribed_secs = secs;
  return u;
}

class PartialTranscriptionTest : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  std::filesystem::path note_ = dir_ / "memo.md";
  std::shared_ptr<RecordingEmitter> emitter_ = std::make_shared<RecordingEmitter>();

  std::optional<std::string> transcript() {
    return notes::parse_asset_frontmatter(read_file(note_)).transcription;
  }
};

TEST_F(PartialTranscriptionTest, WritesTheNoteOnTheFirstAndEveryTwentiethSegment) {
  write_file(note_,
             "---\nstatus: processing\naudio_status: processing\nlock: here:7:100\n---\n\n"
             "Body kept\n");
  PartialTranscription job(note_, emitter_, TranscribedItem::voice_memo);
  const std::pair<std::uint32_t, std::uint32_t> held_after[] = {
      {1, 1}, {2, 1}, {19, 1}, {20, 20}, {21, 20}, {39, 20}, {40, 40}, {41, 40}};
  std::uint32_t n = 0;
  for (auto [upto, written] : held_after) {
    while (n < upto) job(segment(++n));
    SCOPED_TRACE(n);
    EXPECT_EQ(transcript(), segment(written).text_so_far);
  }
  ASSERT_EQ(emitter_->events.size(), 41u);
  for (std::uint32_t i = 0; i < 41; ++i) {
    EXPECT_EQ(emitter_->events[i].first, "asset-status-updated");
    EXPECT_EQ(emitter_->events[i].second["detail"], "segment_" + std::to_string(i + 1));
  }
  const auto record = notes::parse_asset_frontmatter(read_file(note_));
  EXPECT_EQ(record.lock, "here:7:100");
  EXPECT_EQ(record.audio_status, models::asset::AudioStatus::Processing);
  EXPECT_NE(read_file(note_).find("\n---\n\nBody kept\n"), std::string::npos);
}

TEST_F(PartialTranscriptionTest, Payloads) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    TranscribedItem item;
    PartialTranscript update;
    nlohmann::json expected;
  };
  const std::string path = note_.string();
  // Without progress and audio time, those members are left out.
  const nlohmann::json plain_video = {
      {"file_path", path},          {"status", "processing"}, {"audio_status", "processing"},
      {"visual_status", nullptr},   {"item_type", "video"},   {"detail", "segment_3"},
      {"partial_text", "s1 s2 s3 "}};
  nlohmann::json full_memo = plain_video;
  full_memo["item_type"] = "voice_memo";
  full_memo["progress_percent"] = 50.0f;
  full_memo["transcribed_secs"] = 12.5;
  const Case cases[] = {
      {TranscribedItem::voice_memo, segment(3, 0.5f, 12.5), full_memo},
      {TranscribedItem::video, segment(3, 0, std::nullopt), plain_video},
      {TranscribedItem::video, segment(3, nan, std::nullopt), plain_video},
  };
  for (const auto& c : cases) {
    emitter_->events.clear();
    PartialTranscription job(note_, emitter_, c.item);
    job(c.update);
    ASSERT_EQ(emitter_->events.size(), 1u);
    EXPECT_EQ(emitter_->events[0].second, c.expected);
  }
  // Text that cannot be sent as JSON goes out as null.
  PartialTranscript bad = segment(3);
  bad.text_so_far = "\xff";
  emitter_->events.clear();
  PartialTranscription(note_, emitter_, TranscribedItem::video)(bad);
  ASSERT_EQ(emitter_->events.size(), 1u);
  EXPECT_TRUE(emitter_->events[0].second.is_null());
}

TEST_F(PartialTranscriptionTest, NotesThatCannotBeWrittenDropTheirUpdates) {
  log::Capture cap;
  const auto bare = dir_ / "bare.md";
  write_file(bare, "no front matter here\n");
  PartialTranscription on_bare(bare, emitter_, TranscribedItem::voice_memo);
  on_bare(segment(1));  // unparsable: dropped silently
  EXPECT_TRUE(emitter_->events.empty());
  EXPECT_EQ(read_file(bare), "no front matter here\n");

  // A rewrite that fails: warned about, no event, the note as it was.
  write_file(note_, "---\nstatus: processing\n---\n");
  {
    platform::faults::ClearOnExit clear;
    platform::faults::fail_next("rename", EIO);
    PartialTranscription job(note_, emitter_, TranscribedItem::voice_memo);
    job(segment(1));
    EXPECT_FALSE(job.restore_earlier_transcript());
  }
  EXPECT_TRUE(emitter_->events.empty());
  EXPECT_EQ(read_file(note_), "---\nstatus: processing\n---\n");
  const auto warned =
      cap.find(spdlog::level::warn, "Failed to update partial transcription for memo.md: ");
  ASSERT_EQ(warned.size(), 1u);

  // The note goes away mid-run: writes stop, events for other counts go on.
  const auto gone = dir_ / "gone.md";
  PartialTranscription on_gone(gone, emitter_, TranscribedItem::video);
  on_gone(segment(20));
  on_gone(segment(21));
  ASSERT_EQ(emitter_->events.size(), 1u);
  EXPECT_EQ(emitter_->events[0].second["detail"], "segment_21");
  EXPECT_FALSE(std::filesystem::exists(gone));
  EXPECT_EQ(PartialTranscription(dir_ / "x", nullptr, TranscribedItem::video).note_name(), "x");
  EXPECT_EQ(PartialTranscription(dir_ / "", nullptr, TranscribedItem::video).note_name(),
            "unknown");
}

TEST_F(PartialTranscriptionTest, AFailedRerunGivesBackTheEarlierTranscript) {
  write_file(note_, "---\nstatus: processing\ntranscription: the old words\n---\n\nBody\n");
  PartialTranscription job(note_, emitter_, TranscribedItem::voice_memo);
  for (std::uint32_t n = 1; n <= 25; ++n) job(segment(n));
  ASSERT_EQ(transcript(), segment(20).text_so_far);
  EXPECT_TRUE(job.restore_earlier_transcript());
  EXPECT_EQ(transcript(), "the old words");
  EXPECT_FALSE(job.restore_earlier_transcript());  // once only

  // A note with no transcript before the run has none after it.
  const auto fresh = dir_ / "fresh.md";
  write_file(fresh, "---\nstatus: processing\n---\n");
  PartialTranscription first(fresh, emitter_, TranscribedItem::video);
  first(segment(1));
  EXPECT_TRUE(first.restore_earlier_transcript());
  EXPECT_EQ(notes::parse_asset_frontmatter(read_file(fresh)).transcription, std::nullopt);

  // Someone else wrote the transcript since: it stays.
  PartialTranscription late(note_, emitter_, TranscribedItem::voice_memo);
  late(segment(1));
  auto record = notes::parse_asset_frontmatter(read_file(note_));
  record.transcription = "edited by hand";
  notes::rewrite_frontmatter_in_place(note_, record);
  EXPECT_FALSE(late.restore_earlier_transcript());
  EXPECT_EQ(transcript(), "edited by hand");

  // A job that never wrote has nothing to give back.
  PartialTranscription idle(note_, emitter_, TranscribedItem::voice_memo);
  idle(segment(2));
  EXPECT_FALSE(idle.restore_earlier_transcript());
  EXPECT_EQ(transcript(), "edited by hand");
}

}  // namespace
}  // namespace tessaly::workers
