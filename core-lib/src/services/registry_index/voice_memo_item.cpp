#include "core-lib/src/services/registry_index/voice_memo_item.h"

#include "core-lib/src/notes/asset_dates.h"
#include "core-lib/src/notes/asset_note.h"
#include "core-lib/src/services/registry_index/registry_row.h"
#include "core/src/models/asset/asset_enums.h"
#include "core/src/serial/rfc3339.h"
#include "core/src/text/utf8.h"

namespace tessaly::services::registry_index {
namespace fs = std::filesystem;
using models::asset::AssetStatus;

namespace {

template <class E>
std::optional<std::string> lower(const std::optional<E>& v) {
  if (!v) return std::nullopt;
  return models::asset::lower_name(*v);
}

}  // namespace

models::timeline::TimelineItem voice_memo_item_from_note(
    const fs::path& path, const std::optional<fs::path>& recordings_folder) {
  check_readable_note(path);
  const auto fm = notes::parse_asset_frontmatter(notes::read_note_file(path));
  const auto date = notes::parse_frontmatter_datetime(fm);

  models::timeline::TimelineItem item;
  const std::string stem = path.stem().string();
  item.id = "voice-memo-" + (stem.empty() || !text::is_valid_utf8(stem) ? "unknown" : stem);
  item.type = "voice_memo";
  item.date = date.date;
  item.timestamp = date.timestamp_ms;
  item.title = "Voice Memo";
  item.transcription = fm.transcription;
  item.file_path = text::lossy_utf8(path.string());
  item.processed = fm.status == AssetStatus::Done;
  item.status = fm.status == AssetStatus::Processing ? "processing"
                : fm.status == AssetStatus::Done     ? "done"
                                                     : "pending";
  item.transcription_error = fm.transcription_error;
  item.media_type = "audio";
  item.audio_status = lower(fm.audio_status);
  item.review_status = lower(fm.review_status);
  if (fm.reviewed_at) item.reviewed_at = serial::format_rfc3339_utc(*fm.reviewed_at);
  item.intent = lower(fm.intent);
  item.intent_notes = fm.intent_notes;
  item.life_domains = fm.life_domains;
  item.is_from_current_identity = true;
  item.is_accessible = notes::source_file_exists(fm, recordings_folder);
  item.source_file = fm.source_file;
  item.source_file_xxhash = fm.source_file_xxhash;
  if (fm.voice_source) item.voice_source = std::string(serial::display_name(*fm.voice_source));
  item.transcript_only = fm.transcript_only;
  item.why_captured = fm.why_captured;
  item.transcription_language = fm.transcription_language;
  item.language_override = fm.language_override;
  item.transcription_elapsed_secs = fm.transcription_elapsed_secs;
  return item;
}

}  // namespace tessaly::services::registry_index
