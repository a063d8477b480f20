// The data of the "Progress Through Time" export: the timeline entries the
// timeline service gathers, with processing statistics for the whole vault,
// each year and each week of a year. Keys are the member names, in
// declaration order; write_timeline_export (timeline_export.h) gives the text.
//
// Statuses, origins, intents and sources are plain texts here, not asset
// enums: the document carries whatever the timeline service put in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/src/serial/codec.h"

namespace tessaly::models::timeline {

// One entry of the timeline: an asset, a time session or a breadcrumb.
// The optional fields up to `audio_status` are written as null when absent;
// the optional ones after it are left out when absent.
struct TimelineItem {
  std::string id;
  std::string type;
  std::string date;
  std::int64_t timestamp = 0;
  std::string title;
  std::optional<std::string> description;
  std::optional<std::string> transcription;
  std::optional<std::string> file_path;
  bool processed = false;
  std::string status;
  std::optional<std::string> photo_uuid;
  std::optional<std::string> caption;
  std::optional<std::string> caption_error;
  std::optional<std::string> transcription_error;
  std::optional<std::string> media_type;
  std::optional<std::string> visual_status;
  std::optional<std::string> audio_status;
  std::optional<std::string> review_status;
  std::optional<std::string> reviewed_at;
  std::optional<std::string> detected_origin;
  std::optional<std::string> original_filename;
  std::optional<std::string> intent;
  std::optional<std::string> intent_notes;
  std::optional<std::vector<std::string>> life_domains;
  std::optional<bool> is_favorite;
  std::optional<bool> is_hidden;
  std::optional<std::string> identity_id;
  std::optional<std::string> identity_name;
  bool is_from_current_identity = false;
  bool is_accessible = false;
  std::optional<std::string> source_file;
  std::optional<std::string> voice_source;
  std::optional<std::string> source_file_xxhash;
  std::optional<bool> transcript_only;
  std::optional<std::string> why_captured;
  std::optional<std::string> transcription_language;
  std::optional<std::string> language_override;
  // Not finite (NaN, infinities) is written as null, the key kept.
  std::optional<double> transcription_elapsed_secs;
  std::optional<std::vector<std::string>> people;
  std::optional<std::string> location_name;
  std::optional<std::string> locality;
  std::optional<std::vector<std::string>> albums;

  bool operator==(const TimelineItem&) const = default;
};

// The counts of one week of a year band; the week is its place in the list.
struct WeekCounts {
  std::uint64_t total = 0;
  std::uint64_t photos = 0;
  std::uint64_t videos = 0;
  std::uint64_t voice_memos = 0;
  std::uint64_t time_sessions = 0;
  std::uint64_t processed = 0;

  bool operator==(const WeekCounts&) const = default;
};

// The statistics of one year.
struct YearBand {
  std::int32_t year = 0;
  std::uint64_t total_assets = 0;
  std::uint64_t processed_assets = 0;
  std::uint64_t total_photos = 0;
  std::uint64_t total_videos = 0;
  std::uint64_t total_voice_memos = 0;
  std::uint64_t total_time_sessions = 0;
  std::string earliest_date;
  std::string latest_date;
  std::vector<WeekCounts> weeks;
  std::optional<std::string> currently_processing_month;  // null when absent

  bool operator==(const YearBand&) const = default;
};

// The statistics of the whole vault; every key is always written.
struct TimelineStats {
  std::uint64_t photos_total = 0;
  std::uint64_t photos_processed = 0;
  std::uint64_t photos_failed = 0;
  std::uint64_t voice_memos_total = 0;
  std::uint64_t voice_memos_processed = 0;
  std::uint64_t voice_memos_failed = 0;
  std::uint64_t videos_total = 0;
  std::uint64_t videos_processed = 0;
  std::uint64_t videos_failed = 0;
  std::uint64_t time_sessions_total = 0;
  std::uint64_t breadcrumbs_total = 0;
  std::vector<YearBand> year_bands;
  std::uint64_t app_recorded_total = 0;
  std::uint64_t app_recorded_pending = 0;
  std::uint64_t app_recorded_failed = 0;
  std::uint64_t media_folder_total = 0;
  std::uint64_t media_folder_pending = 0;
  std::uint64_t media_folder_failed = 0;
  std::uint64_t apple_voice_memos_total = 0;
  std::uint64_t apple_voice_memos_pending = 0;
  std::uint64_t apple_voice_memos_failed = 0;
  std::uint64_t videos_pending = 0;
  std::uint64_t unreviewed_count = 0;
  std::uint64_t reviewed_count = 0;
  std::uint64_t skipped_count = 0;

  bool operator==(const TimelineStats&) const = default;
};

// The whole document.
struct TimelineData {
  std::vector<TimelineItem> items;
  TimelineStats stats;
  std::uint64_t total_count = 0;

  bool operator==(const TimelineData&) const = default;
};

// Field tables. Every field that is always written is required on reading,
// so a cut-short document fails with the missing key named.
const serial::Schema<TimelineItem>& serial_schema(const TimelineItem*);
const serial::Schema<WeekCounts>& serial_schema(const WeekCounts*);
const serial::Schema<YearBand>& serial_schema(const YearBand*);
const serial::Schema<TimelineStats>& serial_schema(const TimelineStats*);
const serial::Schema<TimelineData>& serial_schema(const TimelineData*);

}  // namespace tessaly::models::timeline
