#include "core-lib/src/workers/partial_transcription.h"

#include <cmath>
#include <exception>
#include <nlohmann/json.hpp>
#include <utility>

#include "core-lib/src/notes/asset_note.h"
#include "core/src/log.h"
#include "core/src/text/utf8.h"

namespace tessaly::workers {
namespace {

constexpr std::uint32_t kWriteInterval = 20;

const char* item_text(TranscribedItem item) {
  return item == TranscribedItem::video ? "video" : "voice_memo";
}

std::string name_of(const std::filesystem::path& note) {
  std::string name = note.filename().string();
  if (name.empty() || !text::is_valid_utf8(name)) return "unknown";
  return name;
}

// The note's record as the transcript readers see it; none when the note
// cannot be read or holds no record.
std::optional<models::asset::AssetFrontmatter> read_record(const std::filesystem::path& note) {
  try {
    return notes::read_note_transcription(notes::read_note_file(note));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

bool writes_partial_transcript(std::uint32_t segment_count) {
  return segment_count <= 1 || segment_count % kWriteInterval == 0;
}

nlohmann::json partial_status_payload(const std::string& file_path, TranscribedItem item,
                                      const PartialTranscript& update) {
  nlohmann::json p = {
      {"file_path", file_path},       {"status", "processing"},
      {"audio_status", "processing"}, {"visual_status", nullptr},
      {"item_type", item_text(item)}, {"detail", "segment_" + std::to_string(update.segment_count)},
  };
  // A fraction that is not a number is not greater than 0 either.
  if (update.progress > 0) p["progress_percent"] = update.progress * 100.0f;
  if (update.transcribed_secs) p["transcribed_secs"] = *update.transcribed_secs;
  p["partial_text"] = update.text_so_far;
  return p;
}

PartialTranscription::PartialTranscription(std::filesystem::path note,
                                           std::shared_ptr<runtime::EventEmitter> emitter,
                                           TranscribedItem item)
    : note_(std::move(note)),
      note_name_(name_of(note_)),
      file_path_(text::lossy_utf8(note_.string())),
      emitter_(std::move(emitter)),
      item_(item) {}

void PartialTranscription::update_partial_transcription(const PartialTranscript& update) {
  auto log = log::get("tessaly::workers");
  if (writes_partial_transcript(update.segment_count)) {
    auto record = read_record(note_);
    if (!record) return;
    const std::optional<std::string> before = record->transcription;
    record->transcription = update.text_so_far;
    try {
      notes::rewrite_frontmatter_in_place(note_, *record);
    } catch (const std::exception& e) {
      log->warn("Failed to update partial transcription for {}: {}", note_name_, e.what());
      return;
    }
    if (!earlier_) earlier_ = before;
    last_written_ = update.text_so_far;
    log->trace("Updated partial transcription for {}: segment {}, {} chars", note_name_,
               update.segment_count, update.text_so_far.size());
  }
  if (!emitter_) return;
  nlohmann::json payload = partial_status_payload(file_path_, item_, update);
  try {
    (void)payload.dump();
  } catch (const nlohmann::json::exception&) {
    payload = nullptr;  // text that is not UTF-8 cannot be sent
  }
  emitter_->emit("asset-status-updated", std::move(payload));
}

bool PartialTranscription::restore_earlier_transcript() {
  if (!earlier_ || !last_written_) return false;
  auto record = read_record(note_);
  if (!record || record->transcription != last_written_) return false;
  record->transcription = *earlier_;
  try {
    notes::rewrite_frontmatter_in_place(note_, *record);
  } catch (const std::exception& e) {
    log::get("tessaly::workers")
        ->warn("Failed to restore the earlier transcription of {}: {}", note_name_, e.what());
    return false;
  }
  earlier_.reset();
  last_written_.reset();
  return true;
}

}  // namespace tessaly::workers
