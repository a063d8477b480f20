// The voice-memo listing: only voice memos, newest first, UTC capture times
// whatever the local zone, defaults for missing values, unreadable rows.
#include "core-lib/src/services/registry_index/transcriptions.h"

#include <gtest/gtest.h>

#include "core/src/log.h"
#include "item_rows_fixture.h"

namespace tessaly::services::registry_index {
namespace {

using tessaly::testing::ScopedEnv;
using testing::ItemRowsFixture;
using testing::paths_of;
using testing::utc;
using Strings = std::vector<std::string>;

struct MemoFixture : ItemRowsFixture {
  ScopedEnv tz{"TZ", "UTC+5"};  // local time differs from UTC
};

TEST(TranscriptionListing, VoiceMemosOnlyNewestFirst) {
  MemoFixture f;
  f.add_captured("/v/old.md", "voice_memo", utc("2023-01-01 00:00:00"));
  f.add_captured("/v/undated.md", "voice_memo", std::nullopt);
  f.add_captured("/v/new.md", "voice_memo", utc("2024-05-01 08:30:00"));
  f.add_captured("/p/photo.md", "photo", utc("2024-06-01 00:00:00"));
  f.set("/p/photo.md", "audio_status", "failed");  // still not a voice memo
  f.add_captured("/m/video.md", "video", utc("2024-06-01 00:00:00"));
  f.set("/m/video.md", "audio_status", "pending");

  const auto rows = list_transcriptions(*f.index);
  EXPECT_EQ(paths_of(rows), (Strings{"/v/new.md", "/v/old.md", "/v/undated.md"}));
  EXPECT_EQ(rows[0].captured_at, "2024-05-01T08:30:00+00:00");
  EXPECT_EQ(rows[1].captured_at, "2023-01-01T00:00:00+00:00");  // 31 Dec locally
  EXPECT_EQ(rows[2].captured_at, std::nullopt);
}

TEST(TranscriptionListing, RowValues) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, testing::Stored>> columns;
    TranscriptionRow expected;
  };
  const Case cases[] = {
      {"a status of NULL reads as pending",
       {{"status", nullptr}},
       {.file_path = "/v/m.md", .status = "pending"}},
      {"every column",
       {{"captured_at", 1714552200.9},
        {"transcription", "Hello"},
        {"audio_status", "done"},
        {"status", "done"},
        {"voice_source", "AppRecorded"},
        {"transcription_accepted", 0},
        {"transcript_only", 5},
        {"source_file", "/rec/a.m4a"},
        {"duration_secs", 12},
        {"transcription_error", "none"},
        {"title", "Walk"}},
       {.file_path = "/v/m.md",
        .captured_at = "2024-05-01T08:30:00+00:00",
        .transcription = "Hello",
        .audio_status = "done",
        .status = "done",
        .voice_source = "AppRecorded",
        .transcription_accepted = false,
        .transcript_only = true,
        .source_file = "/rec/a.m4a",
        .duration_secs = 12.0,
        .transcription_error = "none",
        .title = "Walk"}},
      {"a fractional duration",
       {{"duration_secs", 2.5}},
       {.file_path = "/v/m.md", .status = "done", .duration_secs = 2.5}},
      {"before 1970",
       {{"captured_at", -1}},
       {.file_path = "/v/m.md", .captured_at = "1969-12-31T23:59:59+00:00", .status = "done"}},
      {"a time past the year 9999 names no date-time",
       {{"captured_at", 1e15}},
       {.file_path = "/v/m.md", .status = "done"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoFixture f;
    f.add_captured("/v/m.md", "voice_memo", std::nullopt);
    for (const auto& [column, value] : c.columns) f.set("/v/m.md", column, value);
    const auto rows = list_transcriptions(*f.index);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], c.expected);
  }
}

TEST(TranscriptionListing, UnreadableRowsAreLoggedAndSkipped) {
  MemoFixture f;
  f.add_captured("/v/a.md", "voice_memo", 3);
  f.add_captured("/v/b.md", "voice_memo", 2);
  f.set("/v/b.md", "transcript_only", "yes");
  f.add_captured("/v/c.md", "voice_memo", 1);
  f.set("/v/c.md", "file_path", nullptr);
  log::Capture logs;
  log::set_level(spdlog::level::debug);
  const auto rows = list_transcriptions(*f.index);
  log::set_level(spdlog::level::info);
  EXPECT_EQ(paths_of(rows), Strings{"/v/a.md"});
  EXPECT_EQ(logs.find(spdlog::level::warn, "Failed to parse transcription row: ").size(), 2u);
  EXPECT_EQ(logs.find(spdlog::level::debug, "Registry index: listed 1 voice memos in ").size(), 1u);
}

}  // namespace
}  // namespace tessaly::services::registry_index
