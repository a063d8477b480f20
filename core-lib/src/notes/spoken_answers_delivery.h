// Delivering the spoken answers that wait on one recording: each is handed to
// the answer's destination (cards, growth map, studios, sessions; an
// ApplySpokenAnswer given by the caller), then leaves the queue, stays for a
// later attempt, or is dropped when its recording is gone.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core-lib/src/notes/spoken_answers_queue.h"
#include "core/src/error.h"

namespace tessaly::notes {

// Thrown by an ApplySpokenAnswer when the answer's card is not on this
// computer and could not be restored.
class NoCardError : public Error {
 public:
  explicit NoCardError(const std::string& card);
};

// Carries one answer to its destination with (entry, vault folder or none,
// the recording's words or none). Throws on failure (NoCardError for a
// missing card). Runs while the queue lock is held: it must not take it.
using ApplySpokenAnswer =
    std::function<void(const QueuedSpokenAnswer& entry, const std::optional<std::string>& vault,
                       const std::optional<std::string>& words)>;

// Applies every answer of `queue` whose `asset` is exactly `recording`, in
// queue order, holding spoken_answers_queue_lock() throughout. An applied
// answer leaves the queue; a failed one stays (behind the other recordings'
// entries), unless the recording note is gone (only "not found" counts as
// gone), when it is dropped with a warning. A NoCardError is reported once
// per entry (`no_card` remembers it). Returns true when no answer waits on the
// recording afterwards; false when one stays or the rewrite failed (the file
// then keeps its content). A recording nothing waits on leaves the file
// untouched. Never throws.
bool deliver_spoken_answers(const std::filesystem::path& queue,
                            const std::optional<std::string>& vault, const std::string& recording,
                            const std::optional<std::string>& words,
                            const ApplySpokenAnswer& apply);

// Whether the recording note at `path` is known to be gone: its metadata
// reads "not found". Any other failure to read it counts as still there.
bool recording_note_gone(const std::filesystem::path& path);

}  // namespace tessaly::notes
