// The asset record: the YAML front matter of every asset note (one note per
// photo, video or voice memo), with its 85 fields in declaration order. The
// field table in asset_frontmatter.cpp drives both reading and writing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/src/models/asset/asset_enums.h"
#include "core/src/models/asset/visible_life_asset_item.h"
#include "core/src/serial/codec.h"
#include "core/src/serial/rfc3339.h"
#include "core/src/serial/yaml_value.h"

namespace tessaly::models::asset {

using Instant = serial::Instant;

// Every field but `status` may be absent, which is distinct from false, zero,
// an empty text or an empty list. Absent fields are never written back.
struct AssetFrontmatter {
  AssetStatus status = AssetStatus::Pending;
  std::optional<VisualStatus> visual_status;
  std::optional<AudioStatus> audio_status;
  std::optional<std::string> source_file;
  std::optional<std::string> source_file_xxhash;
  std::optional<std::string> photo_uuid;
  std::optional<std::string> local_identifier;
  std::optional<std::string> cloud_identifier;
  std::optional<std::string> media_type;
  std::optional<Instant> transcribed_at;
  std::optional<Instant> captioned_at;
  std::optional<double> duration_secs;
  std::optional<std::string> caption;
  std::optional<std::string> transcription;
  std::optional<std::string> caption_model;
  std::optional<std::string> transcription_language;
  std::optional<bool> transcription_translated;
  std::optional<std::string> language_override;
  std::optional<std::string> caption_error;
  std::optional<Instant> caption_retry_after;
  std::optional<std::uint32_t> caption_fetch_attempts;
  std::optional<std::string> caption_source;
  std::optional<std::string> transcription_error;
  std::optional<bool> transcription_partial;
  std::optional<double> transcription_coverage_secs;
  std::optional<std::string> error;
  std::optional<std::string> lock;  // "host:pid:seconds"; see record_lock.h
  // Four times kept as the text that was read, not as instants.
  std::optional<std::string> md_created_at;
  std::optional<std::string> captured_at;
  std::optional<ReviewStatus> review_status;
  std::optional<Instant> reviewed_at;
  std::optional<std::int32_t> source_type;
  std::optional<DetectedOrigin> detected_origin;
  std::optional<std::string> original_filename;
  std::optional<AssetIntent> intent;
  std::optional<std::string> intent_notes;
  std::optional<std::vector<std::string>> life_domains;
  std::optional<std::string> photo_modification_date;
  std::optional<VoiceSource> voice_source;
  std::optional<std::string> title;
  std::optional<std::string> source_clip;
  std::optional<bool> is_review_memo;
  std::optional<std::vector<VisibleLifeAssetItem>> visible_life_assets;
  std::optional<std::string> identity;
  std::optional<std::string> registry_source;
  std::optional<std::string> registry_provider;
  std::optional<std::string> account_id;
  std::optional<bool> is_favorite;
  std::optional<bool> is_hidden;
  std::optional<bool> transcription_accepted;
  std::optional<bool> transcript_only;
  std::optional<bool> ephemeral;
  std::optional<std::string> original_captured_at;
  std::optional<DateSource> date_source;
  std::optional<Instant> last_synced_at;
  std::optional<SyncStatus> sync_status;
  std::optional<std::string> why_captured;
  std::optional<std::vector<std::string>> people;
  std::optional<double> latitude;
  std::optional<double> longitude;
  std::optional<std::string> locality;
  std::optional<std::string> country;
  std::optional<std::string> location_name;
  std::optional<bool> no_location;
  std::optional<std::int64_t> utc_offset;  // seconds east of UTC
  std::optional<std::string> live_video;
  std::optional<std::string> origin;
  std::optional<std::string> origin_app;
  std::optional<bool> received;
  std::optional<std::vector<std::string>> albums;
  std::optional<TriageStatus> triage_status;
  std::optional<bool> triage_is_task;
  std::optional<std::string> triage_urgency;
  std::optional<bool> triage_needs_claude;
  std::optional<std::string> triage_extracted_task;
  std::optional<std::vector<std::string>> triage_life_domains;
  std::optional<Instant> triaged_at;
  std::optional<bool> triage_reminder_created;
  std::optional<std::string> memo_kind;
  std::optional<std::string> memo_kind_by;
  std::optional<std::string> memo_about;
  std::optional<std::string> ocr_text;
  std::optional<std::string> device_make;
  std::optional<std::string> device_model;
  std::optional<double> transcription_elapsed_secs;

  // Keys of the front matter that are not fields of the record (a person's
  // `tags`, keys agents add), in the order read. Written back after the
  // fields, so rewriting a note never loses them.
  std::vector<std::pair<std::string, serial::YamlValue>> extra;

  bool operator==(const AssetFrontmatter&) const = default;
};

const serial::Schema<AssetFrontmatter>& serial_schema(const AssetFrontmatter*);

// Reads the YAML text of one front matter (without its "---" lines). Strict on
// the record's own fields: a missing `status`, a field given twice, a value of
// the wrong type or an unknown enum value fails the whole read. Throws
// serial::SerialError with the key path, line and column.
AssetFrontmatter asset_frontmatter_from_yaml(std::string_view yaml);

// The front matter text: `status`, then every given field in declaration
// order, then the unknown keys; absent fields have no line. Ends with a line
// break and has no "---" lines. Same record, same bytes.
std::string asset_frontmatter_to_yaml(const AssetFrontmatter& record);

}  // namespace tessaly::models::asset
