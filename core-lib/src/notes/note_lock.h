// Taking an asset note for a long job (transcribing its sound, captioning it)
// and clearing locks that their holders left behind. The lock is the record's
// `lock` value (core/src/models/asset/record_lock.h); every write here is one
// front-matter rewrite of the note, keeping its body and the person's keys.
#pragma once

#include <filesystem>
#include <optional>

#include "core/src/models/asset/asset_frontmatter.h"

namespace tessaly::notes {

// The job a worker takes a note for; it owns one status of the record.
enum class NoteJob {
  transcription,  // owns audio_status
  captioning,     // owns visual_status
};

// Takes the note at `path` for `job`: writes a new lock of this process
// together with `status` and the job's own status set to processing, in one
// rewrite. None (nothing written) when the note carries a lock that may not
// be ignored; a lock left behind by a holder that is gone is replaced.
// Returns the record as written. Throws tessaly::Error when the note cannot
// be read, holds no record, or cannot be rewritten.
std::optional<models::asset::AssetFrontmatter> take_note_for_work(const std::filesystem::path& path,
                                                                  NoteJob job);

// Clears a lock left behind on the note at `path`: when the note carries a
// lock that may be ignored, logs "Found stale lock on {path}: {lock}
// (resetting to pending)", removes the lock and puts every status left at
// processing (`status`, `visual_status`, `audio_status`) back to pending.
// False when the note carries no lock or one to respect (nothing written).
// Throws tessaly::Error as take_note_for_work does.
bool reset_left_behind_lock(const std::filesystem::path& path);

}  // namespace tessaly::notes
