// What a running transcription shows before it ends: after each segment the
// speech engine hands over, an "asset-status-updated" event with the text so
// far, and on the first segment and every twentieth the text so far written
// into the note's `transcription`.
//
// A forced re-transcription of a note that already holds a transcript writes
// over it as it goes; when that run fails, the worker calls
// restore_earlier_transcript so the note does not end with a fragment in
// place of the transcript it had.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "core-lib/src/runtime/events.h"

namespace tessaly::workers {

// One partial update of a running transcription.
struct PartialTranscript {
  std::optional<double> transcribed_secs;  // end of the latest segment, in seconds of audio
  std::string segment_text;                // the latest segment's text
  std::string text_so_far;                 // every segment's text in order, the latest included
  std::uint32_t segment_count = 0;         // segments received so far, counting from 1
  float progress = 0;                      // 0 to 1
};

enum class TranscribedItem { voice_memo, video };

// Whether the update with this segment count rewrites the note: counts 0 and
// 1, and every multiple of 20.
bool writes_partial_transcript(std::uint32_t segment_count);

// The event's payload for one update.
nlohmann::json partial_status_payload(const std::string& file_path, TranscribedItem item,
                                      const PartialTranscript& update);

// The partial callback of one transcription job: created once per job and
// called once per segment, in order, never two at a time.
class PartialTranscription {
 public:
  PartialTranscription(std::filesystem::path note, std::shared_ptr<runtime::EventEmitter> emitter,
                       TranscribedItem item);

  // Sends the progress event; on the counts writes_partial_transcript names,
  // first sets the note's `transcription` to the text so far (every other
  // field as read, the lock included). A note that cannot be read or parsed
  // drops the update silently; a failed rewrite logs a warning and sends no
  // event. Never throws.
  void update_partial_transcription(const PartialTranscript& update);
  void operator()(const PartialTranscript& update) { update_partial_transcription(update); }

  // After the run failed: when this job has written partial text into the
  // note and the note still holds the last text it wrote, puts back the
  // `transcription` the note held before the job's first write (absent when
  // it had none). A note changed since by someone else is left alone. True
  // when the note was rewritten. Never throws; a failure is logged.
  bool restore_earlier_transcript();

  const std::string& note_name() const { return note_name_; }

 private:
  std::filesystem::path note_;
  std::string note_name_;
  std::string file_path_;
  std::shared_ptr<runtime::EventEmitter> emitter_;
  TranscribedItem item_;
  // Set at the job's first write: the transcript the note held before it.
  std::optional<std::optional<std::string>> earlier_;
  std::optional<std::string> last_written_;
};

}  // namespace tessaly::workers
