#include "core-lib/src/notes/spoken_answer_list.h"

#include <nlohmann/json.hpp>

#include "core-lib/src/notes/asset_note.h"

namespace tessaly::notes {
namespace {

const char* transcription_state(const std::string& note_path) {
  try {
    auto record = read_note_transcription(read_note_file(note_path));
    if (record.audio_status == models::asset::AudioStatus::Failed) return "failed";
  } catch (const Error&) {
    // A note that is gone or unreadable has not failed yet as far as the
    // person can tell: it still waits.
  }
  return "pending";
}

}  // namespace

std::vector<nlohmann::json> spoken_answer_list_view(std::vector<SpokenAnswerListEntry> entries) {
  std::vector<nlohmann::json> out;
  out.reserve(entries.size());
  for (auto& entry : entries) {
    if (!entry.object || !entry.object->is_object()) continue;
    (*entry.object)["transcription"] = transcription_state(entry.asset);
    out.push_back(std::move(*entry.object));
  }
  return out;
}

}  // namespace tessaly::notes
