// The row of `registry_items` that one note (or one time entry) gives, how it
// is built from a note file, and how it is bound to an INSERT. Building a row
// reads only the file, never the database, so rows may be built on any
// thread (the full rebuild builds them in parallel).
#pragma once

#include <SQLiteCpp/Statement.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core-lib/src/services/registry_index/registry_index.h"

namespace tessaly::services::registry_index {

// Every column of `registry_items` except time_zone (only the photo
// library's facts set it) and indexed_at (SQLite's default). Booleans are
// stored as 1 and 0; an absent value is NULL. The enum columns hold the
// printed names the index stores: status, visual_status, audio_status and
// triage_status lower-cased ("notapplicable"), voice_source as is
// ("AppRecorded").
struct RegistryRow {
  std::string file_path;
  std::string item_type;  // "photo", "video", "voice_memo", "time_entry", "breadcrumb"
  std::optional<std::int64_t> captured_at;  // seconds since the epoch (UTC)
  std::optional<std::string> status;
  std::optional<std::string> visual_status;
  std::optional<std::string> audio_status;
  std::optional<std::string> photo_uuid;
  std::optional<std::string> cloud_identifier;
  std::optional<std::string> media_type;
  std::optional<bool> is_favorite;
  std::optional<bool> is_hidden;
  std::optional<std::string> caption;
  std::optional<std::string> caption_model;
  std::optional<std::int64_t> caption_retry_after;  // seconds since the epoch
  std::optional<std::string> transcription;
  std::optional<std::string> voice_source;
  std::optional<std::string> source_file;
  std::optional<std::string> source_file_xxhash;
  std::optional<bool> transcript_only;
  std::optional<std::string> transcription_error;
  std::optional<bool> transcription_accepted;
  std::optional<double> duration_secs;
  // Time entries only; NULL for a note.
  std::optional<std::string> time_client;
  std::optional<std::string> time_project;
  std::optional<std::string> time_category;
  std::optional<double> time_hours;
  std::optional<std::string> time_text;
  std::optional<std::string> time_log_name;
  std::optional<std::string> identity_id;
  std::optional<std::string> source_type;
  std::optional<std::string> source_name;
  std::optional<std::string> life_domains;  // joined with ","
  std::int64_t file_mtime = 0;              // seconds since the epoch; 0 when unknown
  std::optional<std::string> people;        // joined with ","
  std::optional<double> latitude;
  std::optional<double> longitude;
  std::optional<std::string> locality;
  std::optional<std::string> country;
  std::optional<std::string> location_name;
  std::optional<std::string> albums;  // joined with ","
  std::optional<std::string> triage_status;
  std::optional<bool> triage_is_task;
  std::optional<std::string> triage_urgency;
  std::optional<bool> triage_needs_claude;
  std::optional<std::string> triage_extracted_task;
  std::optional<bool> triage_reminder_created;
  std::optional<std::string> ocr_text;
  std::optional<std::string> device_make;
  std::optional<std::string> device_model;
  std::optional<std::string> title;
  std::optional<std::string> source_clip;
  std::optional<bool> no_location;
  std::optional<std::int64_t> utc_offset;
  std::optional<std::string> live_video;  // its presence makes live_photo 1
  std::optional<std::string> origin;
  std::optional<std::string> origin_app;
  std::optional<bool> received;

  bool operator==(const RegistryRow&) const = default;
};

// The row's columns in bind order: all 58 that a row carries (live_photo
// among them, derived from live_video).
inline constexpr std::size_t kRowColumnCount = 58;
const std::array<std::string_view, kRowColumnCount>& row_columns();

// "INSERT INTO <table> (<row_columns>) VALUES (?1, ..., ?58)"; with
// `or_replace`, "INSERT OR REPLACE INTO ...". Prepared once by bulk writers.
std::string insert_row_sql(ItemTable table, bool or_replace = false);

// Binds the row's values to ?1..?58 of a statement made from insert_row_sql
// and runs it once (then resets it for the next row). Throws the database's
// error, such as the primary-key failure of a path already in the table.
void insert_registry_row(SQLite::Statement& insert, const RegistryRow& row);

// The largest note file a row is built from. Notes are front matter and a
// few pages of text; anything far bigger is not a note the index can use.
inline constexpr std::uintmax_t kMaxNoteBytes = std::uintmax_t{8} << 20;

// Throws tessaly::Error when the file at `path` is no regular file (a pipe,
// a device) or is larger than kMaxNoteBytes; a file that cannot be looked
// at passes (reading it then fails with the reason).
void check_readable_note(const std::filesystem::path& path);

// The row of the note at `path` (checked with check_readable_note): read as text, its front matter
// read with the transcript and null-island repairs, item type from the path and media_type, capture
// time from the front matter, file_mtime from the file (0 when unreadable). Throws tessaly::Error
// when the file cannot be read or its front matter is missing or does not read as an asset record.
RegistryRow registry_row_from_note(const std::filesystem::path& path);

// The rows of every voice memo note under the voice folders below
// `registry_folder`, built in parallel, in folder then listing order; notes
// that cannot be read are left out. Blocks; for blocking threads only.
std::vector<RegistryRow> voice_memo_rows(const std::filesystem::path& registry_folder);

}  // namespace tessaly::services::registry_index
