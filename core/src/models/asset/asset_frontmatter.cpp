#include "core/src/models/asset/asset_frontmatter.h"

#include "core/src/serial/yaml.h"

namespace tessaly::models::asset {

const serial::Schema<AssetFrontmatter>& serial_schema(const AssetFrontmatter*) {
  using A = AssetFrontmatter;
  static const serial::Schema<A> s("AssetFrontmatter", [](auto& s) {
  // The key is the member's name; an absent field has no line at all.
#define ASSET_FIELD(name) s.field(#name, &A::name).skip_if_empty()
    s.field("status", &A::status).required();
    ASSET_FIELD(visual_status);
    ASSET_FIELD(audio_status);
    ASSET_FIELD(source_file);
    ASSET_FIELD(source_file_xxhash);
    ASSET_FIELD(photo_uuid);
    ASSET_FIELD(local_identifier);
    ASSET_FIELD(cloud_identifier);
    ASSET_FIELD(media_type);
    ASSET_FIELD(transcribed_at);
    ASSET_FIELD(captioned_at);
    ASSET_FIELD(duration_secs);
    ASSET_FIELD(caption);
    ASSET_FIELD(transcription);
    ASSET_FIELD(caption_model);
    ASSET_FIELD(transcription_language);
    ASSET_FIELD(transcription_translated);
    ASSET_FIELD(language_override);
    ASSET_FIELD(caption_error);
    ASSET_FIELD(caption_retry_after);
    ASSET_FIELD(caption_fetch_attempts);
    ASSET_FIELD(caption_source);
    ASSET_FIELD(transcription_error);
    ASSET_FIELD(transcription_partial);
    ASSET_FIELD(transcription_coverage_secs);
    ASSET_FIELD(error);
    ASSET_FIELD(lock);
    ASSET_FIELD(md_created_at);
    ASSET_FIELD(captured_at);
    ASSET_FIELD(review_status);
    ASSET_FIELD(reviewed_at);
    ASSET_FIELD(source_type);
    ASSET_FIELD(detected_origin);
    ASSET_FIELD(original_filename);
    ASSET_FIELD(intent);
    ASSET_FIELD(intent_notes);
    ASSET_FIELD(life_domains);
    ASSET_FIELD(photo_modification_date);
    ASSET_FIELD(voice_source);
    ASSET_FIELD(title);
    ASSET_FIELD(source_clip);
    ASSET_FIELD(is_review_memo);
    ASSET_FIELD(visible_life_assets);
    ASSET_FIELD(identity);
    ASSET_FIELD(registry_source);
    ASSET_FIELD(registry_provider);
    ASSET_FIELD(account_id);
    ASSET_FIELD(is_favorite);
    ASSET_FIELD(is_hidden);
    ASSET_FIELD(transcription_accepted);
    ASSET_FIELD(transcript_only);
    ASSET_FIELD(ephemeral);
    ASSET_FIELD(original_captured_at);
    ASSET_FIELD(date_source);
    ASSET_FIELD(last_synced_at);
    ASSET_FIELD(sync_status);
    ASSET_FIELD(why_captured);
    ASSET_FIELD(people);
    ASSET_FIELD(latitude);
    ASSET_FIELD(longitude);
    ASSET_FIELD(locality);
    ASSET_FIELD(country);
    ASSET_FIELD(location_name);
    ASSET_FIELD(no_location);
    ASSET_FIELD(utc_offset);
    ASSET_FIELD(live_video);
    ASSET_FIELD(origin);
    ASSET_FIELD(origin_app);
    ASSET_FIELD(received);
    ASSET_FIELD(albums);
    ASSET_FIELD(triage_status);
    ASSET_FIELD(triage_is_task);
    ASSET_FIELD(triage_urgency);
    ASSET_FIELD(triage_needs_claude);
    ASSET_FIELD(triage_extracted_task);
    ASSET_FIELD(triage_life_domains);
    ASSET_FIELD(triaged_at);
    ASSET_FIELD(triage_reminder_created);
    ASSET_FIELD(memo_kind);
    ASSET_FIELD(memo_kind_by);
    ASSET_FIELD(memo_about);
    ASSET_FIELD(ocr_text);
    ASSET_FIELD(device_make);
    ASSET_FIELD(device_model);
    ASSET_FIELD(transcription_elapsed_secs);
#undef ASSET_FIELD
    s.rest(&A::extra);
  });
  return s;
}

AssetFrontmatter asset_frontmatter_from_yaml(std::string_view yaml) {
  return serial::read_yaml<AssetFrontmatter>(yaml);
}

std::string asset_frontmatter_to_yaml(const AssetFrontmatter& record) {
  return serial::write_yaml(record);
}

}  // namespace tessaly::models::asset
