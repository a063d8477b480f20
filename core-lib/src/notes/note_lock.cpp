#include "core-lib/src/notes/note_lock.h"

#include "core-lib/src/notes/asset_note.h"
#include "core/src/log.h"
#include "core/src/models/asset/record_lock.h"

namespace tessaly::notes {
namespace {

using models::asset::AssetFrontmatter;
using models::asset::AssetStatus;
using models::asset::AudioStatus;
using models::asset::VisualStatus;

// Whether a lock on the record keeps others out.
bool held(const AssetFrontmatter& record) {
  return record.lock && !models::asset::check_record_lock(record);
}

}  // namespace

std::optional<AssetFrontmatter> take_note_for_work(const std::filesystem::path& path, NoteJob job) {
  AssetFrontmatter record = parse_asset_frontmatter(read_note_file(path));
  if (held(record)) return std::nullopt;
  record.lock = models::asset::new_record_lock();
  record.status = AssetStatus::Processing;
  if (job == NoteJob::transcription) {
    record.audio_status = AudioStatus::Processing;
  } else {
    record.visual_status = VisualStatus::Processing;
  }
  rewrite_frontmatter_in_place(path, record);
  return record;
}

bool reset_left_behind_lock(const std::filesystem::path& path) {
  AssetFrontmatter record = parse_asset_frontmatter(read_note_file(path));
  if (!record.lock || held(record)) return false;
  log::get("tessaly::notes")
      ->info("Found stale lock on {}: {} (resetting to pending)", path.string(), *record.lock);
  record.lock.reset();
  if (record.status == AssetStatus::Processing) record.status = AssetStatus::Pending;
  if (record.visual_status == VisualStatus::Processing) {
    record.visual_status = VisualStatus::Pending;
  }
  if (record.audio_status == AudioStatus::Processing) record.audio_status = AudioStatus::Pending;
  rewrite_frontmatter_in_place(path, record);
  return true;
}

}  // namespace tessaly::notes
