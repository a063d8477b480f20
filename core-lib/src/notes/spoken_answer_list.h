// The listing of queued spoken answers, each with the state of its
// recording's transcription as its asset note tells it.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::notes {

// One queue entry as the listing needs it: the path of its recording's asset
// note, and its JSON object (none when the entry could not be converted).
struct SpokenAnswerListEntry {
  std::string asset;
  std::optional<nlohmann::json> object;
};

// One object per entry, in order, with the member `transcription` set to
// "failed" when the note reads with `audio_status` failed and "pending"
// otherwise (missing or unreadable notes included). Entries without an object
// are left out. Never fails.
std::vector<nlohmann::json> spoken_answer_list_view(std::vector<SpokenAnswerListEntry> entries);

}  // namespace tessaly::notes
