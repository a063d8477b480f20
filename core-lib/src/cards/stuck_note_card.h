// The stuck-note card: when a note the person wrote to a studio, a growth map
// or a round cannot be delivered after its retries, a judgment card quotes
// it, says where it was going and why it is stuck, and offers to keep trying
// or to drop it. The card's slug is then recorded on the waiting note.
//
// Blocking file work on the caller's thread (the stuck-note service runs it
// on a blocking thread). Logs with the prefix "stuck note: ".
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/src/serial/rfc3339.h"
#include "decisions/src/i18n/lookup.h"

namespace tessaly::notes {
struct QueuedNote;
}

namespace tessaly::cards {

struct StudioName {
  std::string slug;
  std::string name;
};

struct StuckNoteContext {
  std::filesystem::path vault;
  std::filesystem::path questions;  // the active identity's questions folder
  decisions::i18n::Locale locale{"en", std::nullopt};
  bool allow_books = true;
  std::filesystem::path queue;  // queued-notes.json, where the card's slug is recorded
  // The vault's studios; none known when unset.
  std::function<std::vector<StudioName>(const std::filesystem::path& vault)> list_studios;
  // A time as the person reads it ("%Y-%m-%d %H:%M" in local time); the
  // computer's time zone when unset.
  std::function<std::string(serial::TimePoint)> local_time;
};

// Writes the card into the questions folder (under the next free name when
// its slug is taken), records its slug on the note in the queue and returns
// the slug; none, with a warning, when the card could not be written or the
// note cannot be read.
std::optional<std::string> raise_stuck_note_card(const StuckNoteContext& context,
                                                 const notes::QueuedNote& note);

// The trimmed `name` of the map `slug` of the vault, or none: a slug that is
// not a plain slug, an edition without maps, an unreadable map.md or a blank
// name all give none.
std::optional<std::string> map_display_name(const std::filesystem::path& vault,
                                            const std::string& slug);

// Sets `stuck_card` of the queued note `note_id` in the queue `queue` and
// saves the queue; a note that is not there changes nothing, and a failed
// save is only logged.
void set_queued_note_stuck_card(const std::filesystem::path& queue, const std::string& note_id,
                                const std::string& card_slug);

}  // namespace tessaly::cards
