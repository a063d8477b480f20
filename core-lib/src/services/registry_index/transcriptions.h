// The listing of every voice memo with its transcript and transcription
// state, for GET /transcriptions.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core-lib/src/services/registry_index/registry_index.h"

namespace tessaly::services::registry_index {

// One voice memo; the members and their order are those of the route's
// TranscriptionEntry.
struct TranscriptionRow {
  std::string file_path;
  // When the memo was captured, in UTC whatever the machine's zone:
  // "2024-05-01T08:30:00+00:00". Absent when unknown or outside the years
  // 0000 to 9999.
  std::optional<std::string> captured_at;
  std::optional<std::string> transcription;
  std::optional<std::string> audio_status;
  std::string status;  // "pending" when the row has none
  std::optional<std::string> voice_source;
  std::optional<bool> transcription_accepted;
  std::optional<bool> transcript_only;
  std::optional<std::string> source_file;
  std::optional<double> duration_secs;
  std::optional<std::string> transcription_error;
  std::optional<std::string> title;

  bool operator==(const TranscriptionRow&) const = default;
};

// Every voice_memo row of registry_items, newest capture first, undated ones
// last. Holds the connection lock throughout and logs the count and time at
// debug level. A row that cannot be read is logged ("Failed to parse
// transcription row: ...") and left out; a failing statement throws its
// SQLite::Exception and nothing is returned.
std::vector<TranscriptionRow> list_transcriptions(RegistryIndex& index);

}  // namespace tessaly::services::registry_index
