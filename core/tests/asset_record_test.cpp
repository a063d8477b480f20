// The asset record's field table, independent of the YAML form: every field is
// declared once, in order, and survives a round trip.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "core/src/models/asset/asset_frontmatter.h"
#include "core/src/serial/serial.h"
#include "core/src/serial/yaml.h"

namespace tessaly::models::asset {
namespace {

using namespace std::chrono;

// Every field given, with values that need care in some form.
AssetFrontmatter full_record() {
  AssetFrontmatter r;
  r.status = AssetStatus::Processing;
  r.visual_status = VisualStatus::NotApplicable;
  r.audio_status = AudioStatus::Cancelled;
  r.source_file = "Media/voice/2024-05-01 10.20.m4a";
  r.source_file_xxhash = "0123abcd";
  r.photo_uuid = "3F2504E0-4F89-11D3";
  r.local_identifier = "3F2504E0/L0/001";
  r.cloud_identifier = "AXf:123";
  r.media_type = "photo";
  r.transcribed_at = sys_days(2024y / 5 / 1) + 10h + 20min + 30s + 250ms;
  r.captioned_at = sys_days(2025y / 3 / 1) + 8h;
  r.duration_secs = 12.5;
  r.caption = "A dog: on a beach # at dusk";
  r.transcription = "Line one\nline two\n";
  r.caption_model = "openbmb/minicpm-o4.5";
  r.transcription_language = "sv";
  r.transcription_translated = false;
  r.language_override = "";
  r.caption_error = "~";
  r.caption_retry_after = sys_days(2024y / 1 / 2) + 3h + 4min + 5s + 6us;
  r.caption_fetch_attempts = 4294967295u;
  r.caption_source = "derivative";
  r.transcription_error = "true";
  r.transcription_partial = true;
  r.transcription_coverage_secs = 0.1;
  r.error = "null";
  r.lock = "host:123:1700000000";
  r.md_created_at = "2024-05-01T10:20:30+02:00";
  r.captured_at = "2024-05-01";
  r.review_status = ReviewStatus::AutoReviewed;
  r.reviewed_at = sys_days(2024y / 5 / 2) + 7ns;
  r.source_type = -2147483647 - 1;
  r.detected_origin = DetectedOrigin::PhotoStream;
  r.original_filename = "IMG_0001.HEIC";
  r.intent = AssetIntent::Archive;
  r.intent_notes = "  padded  ";
  r.life_domains = std::vector<std::string>{"family", "", "~"};
  r.photo_modification_date = "2024:05:01 10:20:30";
  r.voice_source = VoiceSource::LegacyDocumentsFolder;
  r.title = "0123";
  r.source_clip = "clip";
  r.is_review_memo = false;
  r.visible_life_assets = std::vector<VisibleLifeAssetItem>{
      {"a", "Notes/a.md", "photo", "2024-05-01", "123"},
      {"", "~", "null", "true", "x: y"},
  };
  r.identity = "ann";
  r.registry_source = "cloud";
  r.registry_provider = "icloud";
  r.account_id = "ann@example.com";
  r.is_favorite = true;
  r.is_hidden = false;
  r.transcription_accepted = true;
  r.transcript_only = false;
  r.ephemeral = true;
  r.original_captured_at = "2024-05-01T10:20:30";
  r.date_source = DateSource::Synced;
  r.last_synced_at = sys_days(1970y / 1 / 1);
  r.sync_status = SyncStatus::PendingInbound;
  r.why_captured = "Ännu en gång — 日本";
  r.people = std::vector<std::string>{};
  r.latitude = 59.3293;
  r.longitude = -0.0;
  r.locality = "Stockholm";
  r.country = "Sweden";
  r.location_name = "Home";
  r.no_location = false;
  r.utc_offset = -3600;
  r.live_video = "IMG_0001.MOV";
  r.origin = "camera";
  r.origin_app = "WhatsApp";
  r.received = false;
  r.albums = std::vector<std::string>{"Holiday", "- dash"};
  r.triage_status = TriageStatus::Failed;
  r.triage_is_task = true;
  r.triage_urgency = "soon";
  r.triage_needs_claude = false;
  r.triage_extracted_task = "Buy milk";
  r.triage_life_domains = std::vector<std::string>{"home"};
  r.triaged_at = sys_days(2262y / 1 / 1);
  r.triage_reminder_created = true;
  r.memo_kind = "errand";
  r.memo_kind_by = "triage";
  r.memo_about = "milk";
  r.ocr_text = "EXIT";
  r.device_make = "Apple";
  r.device_model = "iPhone 12 Pro";
  r.transcription_elapsed_secs = 1e-7;
  return r;
}

TEST(AssetRecord, TableHasEveryFieldInDeclarationOrder) {
  const auto& fields = serial::schema_of<AssetFrontmatter>().fields();
  ASSERT_EQ(fields.size(), 85u);
  EXPECT_EQ(fields.front().key, "status");
  EXPECT_TRUE(fields.front().required);
  EXPECT_EQ(fields[42].key, "visible_life_assets");
  EXPECT_EQ(fields.back().key, "transcription_elapsed_secs");
  for (std::size_t i = 1; i < fields.size(); ++i) EXPECT_FALSE(fields[i].required) << i;
}

TEST(AssetRecord, EveryFieldRoundTripsThroughTheTable) {
  const AssetFrontmatter full = full_record();
  const std::string json = serial::write_json_text(full);
  EXPECT_EQ(serial::read_json_text<AssetFrontmatter>(json), full);
  // Each field written exactly once, so none is missing from the table.
  nlohmann::json v = nlohmann::json::parse(json);
  EXPECT_EQ(v.size(), 85u);
  EXPECT_EQ(v["transcribed_at"], "2024-05-01T10:20:30.250Z");
  EXPECT_EQ(v["caption_retry_after"], "2024-01-02T03:04:05.000006Z");
  EXPECT_EQ(v["reviewed_at"], "2024-05-02T00:00:00.000000007Z");
  EXPECT_EQ(v["last_synced_at"], "1970-01-01T00:00:00Z");
}

TEST(AssetRecord, EveryFieldRoundTripsThroughFrontMatter) {
  const AssetFrontmatter full = full_record();
  const std::string yaml = asset_frontmatter_to_yaml(full);
  const AssetFrontmatter back = asset_frontmatter_from_yaml(yaml);
  EXPECT_EQ(back, full);
  EXPECT_EQ(asset_frontmatter_to_yaml(back), yaml);
  // one line per field at the top level, in declaration order
  std::vector<std::string> keys;
  std::size_t start = 0;
  while (start < yaml.size()) {
    std::size_t end = yaml.find('\n', start);
    std::string line = yaml.substr(start, end - start);
    if (!line.empty() && line[0] != ' ' && line[0] != '-')
      keys.push_back(line.substr(0, line.find(':')));
    start = end + 1;
  }
  std::vector<std::string> declared;
  for (const auto& f : serial::schema_of<AssetFrontmatter>().fields()) declared.push_back(f.key);
  EXPECT_EQ(keys, declared);
}

TEST(AssetRecord, AbsentFieldsAreNotWritten) {
  AssetFrontmatter r;
  r.status = AssetStatus::Done;
  EXPECT_EQ(serial::write_json_text(r, {.indent = 0}), R"({"status":"done"})");
  r.people = std::vector<std::string>{};
  r.caption = "";
  r.is_hidden = false;
  r.caption_fetch_attempts = 0;
  EXPECT_EQ(serial::write_json_text(r, {.indent = 0}),
            R"({"status":"done","caption":"","caption_fetch_attempts":0,"is_hidden":false,)"
            R"("people":[]})");
}

}  // namespace
}  // namespace tessaly::models::asset
