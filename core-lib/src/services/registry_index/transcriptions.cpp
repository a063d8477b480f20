#include "core-lib/src/services/registry_index/transcriptions.h"

#include <SQLiteCpp/Statement.h>

#include "core-lib/src/services/registry_index/capture_times.h"
#include "core-lib/src/services/registry_index/elapsed.h"
#include "core-lib/src/services/registry_index/row_reading.h"
#include "core/src/clock.h"
#include "core/src/log.h"

namespace tessaly::services::registry_index {

namespace {

auto logger() {
  return log::get("tessaly::services::registry_index");
}

TranscriptionRow transcription_from_row(const SQLite::Statement& row) {
  TranscriptionRow out;
  out.file_path = text_at(row, 0);
  if (const auto captured = optional_number_at(row, 1)) {
    if (const auto seconds = whole_seconds(*captured)) out.captured_at = utc_date_time(*seconds);
  }
  out.transcription = optional_text_at(row, 2);
  out.audio_status = optional_text_at(row, 3);
  out.status = optional_text_at(row, 4).value_or("pending");
  out.voice_source = optional_text_at(row, 5);
  out.source_file = optional_text_at(row, 6);
  out.transcript_only = optional_bool_at(row, 7);
  out.transcription_error = optional_text_at(row, 8);
  out.transcription_accepted = optional_bool_at(row, 9);
  out.duration_secs = optional_number_at(row, 10);
  out.title = optional_text_at(row, 11);
  return out;
}

}  // namespace

std::vector<TranscriptionRow> list_transcriptions(RegistryIndex& index) {
  auto locked = index.lock();
  const auto started = clock().steady_now();
  SQLite::Statement q(locked.db(),
                      "SELECT file_path, captured_at, transcription, audio_status, status, "
                      "voice_source, source_file, transcript_only, transcription_error, "
                      "transcription_accepted, duration_secs, title FROM registry_items "
                      "WHERE item_type = 'voice_memo' ORDER BY captured_at DESC");
  std::vector<TranscriptionRow> out;
  for_each_readable_row(q,
                        "Failed to parse transcription row: ", [&](const SQLite::Statement& row) {
                          out.push_back(transcription_from_row(row));
                        });
  logger()->debug("Registry index: listed {} voice memos in {}", out.size(),
                  format_elapsed(clock().steady_now() - started));
  return out;
}

}  // namespace tessaly::services::registry_index
