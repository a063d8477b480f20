// The listing record of a voice memo built straight from its note, for the
// listing that scans the voice-memo folders instead of asking the index.
// Pure apart from reading the note and looking for its recording; any
// thread (the scan runs it on many notes at once).
#pragma once

#include <filesystem>
#include <optional>

#include "core/src/models/timeline/timeline_data.h"

namespace tessaly::services::registry_index {

// The item of the voice memo note at `path`: id "voice-memo-<file stem>",
// type "voice_memo", title "Voice Memo", media type "audio", its date and
// timestamp from the capture time (0 without one), status "processing",
// "done" or else "pending" (a failed memo is pending again), processed only
// when done, the enum fields lower-cased (voice_source as named), the
// transcript from the front matter only (never the note's body), and
// is_accessible whether its recording is there (Apple Voice Memos
// recordings are looked for under `recordings_folder`). Throws
// tessaly::Error when the file cannot be read (or is no regular file, or is
// too large) or its front matter does not read as an asset record.
models::timeline::TimelineItem voice_memo_item_from_note(
    const std::filesystem::path& path,
    const std::optional<std::filesystem::path>& recordings_folder);

}  // namespace tessaly::services::registry_index
