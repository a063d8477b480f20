#include "core/src/models/timeline/timeline_data.h"

namespace tessaly::models::timeline {

// The key is the member's name.
#define TL_ALWAYS(name) s.field(#name, &R::name).required()
#define TL_NULL_WHEN_ABSENT(name) s.field(#name, &R::name)
#define TL_LEFT_OUT_WHEN_ABSENT(name) s.field(#name, &R::name).skip_if_empty()

const serial::Schema<TimelineItem>& serial_schema(const TimelineItem*) {
  using R = TimelineItem;
  static const serial::Schema<R> s("TimelineItem", [](auto& s) {
    TL_ALWAYS(id);
    TL_ALWAYS(type);
    TL_ALWAYS(date);
    TL_ALWAYS(timestamp);
    TL_ALWAYS(title);
    TL_NULL_WHEN_ABSENT(description);
    TL_NULL_WHEN_ABSENT(transcription);
    TL_NULL_WHEN_ABSENT(file_path);
    TL_ALWAYS(processed);
    TL_ALWAYS(status);
    TL_NULL_WHEN_ABSENT(photo_uuid);
    TL_NULL_WHEN_ABSENT(caption);
    TL_NULL_WHEN_ABSENT(caption_error);
    TL_NULL_WHEN_ABSENT(transcription_error);
    TL_NULL_WHEN_ABSENT(media_type);
    TL_NULL_WHEN_ABSENT(visual_status);
    TL_NULL_WHEN_ABSENT(audio_status);
    TL_LEFT_OUT_WHEN_ABSENT(review_status);
    TL_LEFT_OUT_WHEN_ABSENT(reviewed_at);
    TL_LEFT_OUT_WHEN_ABSENT(detected_origin);
    TL_LEFT_OUT_WHEN_ABSENT(original_filename);
    TL_LEFT_OUT_WHEN_ABSENT(intent);
    TL_LEFT_OUT_WHEN_ABSENT(intent_notes);
    TL_LEFT_OUT_WHEN_ABSENT(life_domains);
    TL_LEFT_OUT_WHEN_ABSENT(is_favorite);
    TL_LEFT_OUT_WHEN_ABSENT(is_hidden);
    TL_LEFT_OUT_WHEN_ABSENT(identity_id);
    TL_LEFT_OUT_WHEN_ABSENT(identity_name);
    TL_ALWAYS(is_from_current_identity);
    TL_ALWAYS(is_accessible);
    TL_LEFT_OUT_WHEN_ABSENT(source_file);
    TL_LEFT_OUT_WHEN_ABSENT(voice_source);
    TL_LEFT_OUT_WHEN_ABSENT(source_file_xxhash);
    TL_LEFT_OUT_WHEN_ABSENT(transcript_only);
    TL_LEFT_OUT_WHEN_ABSENT(why_captured);
    TL_LEFT_OUT_WHEN_ABSENT(transcription_language);
    TL_LEFT_OUT_WHEN_ABSENT(language_override);
    TL_LEFT_OUT_WHEN_ABSENT(transcription_elapsed_secs);
    TL_LEFT_OUT_WHEN_ABSENT(people);
    TL_LEFT_OUT_WHEN_ABSENT(location_name);
    TL_LEFT_OUT_WHEN_ABSENT(locality);
    TL_LEFT_OUT_WHEN_ABSENT(albums);
  });
  return s;
}

const serial::Schema<WeekCounts>& serial_schema(const WeekCounts*) {
  using R = WeekCounts;
  static const serial::Schema<R> s("WeekCounts", [](auto& s) {
    TL_ALWAYS(total);
    TL_ALWAYS(photos);
    TL_ALWAYS(videos);
    TL_ALWAYS(voice_memos);
    TL_ALWAYS(time_sessions);
    TL_ALWAYS(processed);
  });
  return s;
}

const serial::Schema<YearBand>& serial_schema(const YearBand*) {
  using R = YearBand;
  static const serial::Schema<R> s("YearBand", [](auto& s) {
    TL_ALWAYS(year);
    TL_ALWAYS(total_assets);
    TL_ALWAYS(processed_assets);
    TL_ALWAYS(total_photos);
    TL_ALWAYS(total_videos);
    TL_ALWAYS(total_voice_memos);
    TL_ALWAYS(total_time_sessions);
    TL_ALWAYS(earliest_date);
    TL_ALWAYS(latest_date);
    TL_ALWAYS(weeks);
    TL_NULL_WHEN_ABSENT(currently_processing_month);
  });
  return s;
}

const serial::Schema<TimelineStats>& serial_schema(const TimelineStats*) {
  using R = TimelineStats;
  static const serial::Schema<R> s("TimelineStats", [](auto& s) {
    TL_ALWAYS(photos_total);
    TL_ALWAYS(photos_processed);
    TL_ALWAYS(photos_failed);
    TL_ALWAYS(voice_memos_total);
    TL_ALWAYS(voice_memos_processed);
    TL_ALWAYS(voice_memos_failed);
    TL_ALWAYS(videos_total);
    TL_ALWAYS(videos_processed);
    TL_ALWAYS(videos_failed);
    TL_ALWAYS(time_sessions_total);
    TL_ALWAYS(breadcrumbs_total);
    TL_ALWAYS(year_bands);
    TL_ALWAYS(app_recorded_total);
    TL_ALWAYS(app_recorded_pending);
    TL_ALWAYS(app_recorded_failed);
    TL_ALWAYS(media_folder_total);
    TL_ALWAYS(media_folder_pending);
    TL_ALWAYS(media_folder_failed);
    TL_ALWAYS(apple_voice_memos_total);
    TL_ALWAYS(apple_voice_memos_pending);
    TL_ALWAYS(apple_voice_memos_failed);
    TL_ALWAYS(videos_pending);
    TL_ALWAYS(unreviewed_count);
    TL_ALWAYS(reviewed_count);
    TL_ALWAYS(skipped_count);
  });
  return s;
}

const serial::Schema<TimelineData>& serial_schema(const TimelineData*) {
  using R = TimelineData;
  static const serial::Schema<R> s("TimelineData", [](auto& s) {
    TL_ALWAYS(items);
    TL_ALWAYS(stats);
    TL_ALWAYS(total_count);
  });
  return s;
}

#undef TL_ALWAYS
#undef TL_NULL_WHEN_ABSENT
#undef TL_LEFT_OUT_WHEN_ABSENT

}  // namespace tessaly::models::timeline
