// The spoken-answers queue pass: the safety net behind delivery at the end
// of a transcription. It looks at every queued answer's recording note and
// delivers its words, starts its transcription again, gives up and says so,
// or lets the answer wait. Run once when the GPU scheduler starts and then
// every 180 seconds (SpokenAnswersTimer).
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core-lib/src/notes/spoken_answers_delivery.h"

namespace tessaly::notes {

// What a pass works with; configuration is read by the caller.
struct SpokenAnswersPass {
  std::filesystem::path queue;       // spoken_answers_path(vault cache folder)
  std::optional<std::string> vault;  // none when the configuration failed to load
  ApplySpokenAnswer apply;           // carries an answer to its destination
  // Starts a forced re-transcription of the recording note in the background
  // (the engine's runtime); the pass neither waits for it nor reads its result.
  std::function<void(const std::string& asset)> retranscribe;
  // Reads a recording note's text; throws on failure. read_note_file when unset.
  std::function<std::string(const std::filesystem::path&)> read_note;
};

// Re-transcriptions the pass starts for one answer before it gives up.
inline constexpr std::uint32_t kSpokenAnswerRetries = 3;

// One pass over the queue, in file order, on a copy read under the lock; each
// change reads the file afresh under the lock and finds its entry by id, so
// answers queued or delivered meanwhile stay intact. A recording note that is
// not found is gone: its answers are delivered without words. Any other
// failure to read it keeps the answer queued, with a warning. Never throws.
void process_spoken_answers_queue(const SpokenAnswersPass& pass);

// Runs a pass every `period` of the process clock's steady time. The first
// tick is at construction and runs no pass. poll() runs the passes that have
// fallen due, one after the other, none skipped; a pass that throws is logged
// and the timer goes on. One thread polls.
class SpokenAnswersTimer {
 public:
  explicit SpokenAnswersTimer(std::function<void()> run_pass,
                              std::chrono::seconds period = std::chrono::seconds(180));
  void poll();
  // When the next pass falls due.
  std::chrono::steady_clock::time_point next_due() const { return next_; }

 private:
  std::function<void()> run_pass_;
  std::chrono::seconds period_;
  std::chrono::steady_clock::time_point next_;
};

// At the GPU scheduler's start: runs one pass now (`run_pass`), then, the first
// time in the process only, calls `start_timer` to put a SpokenAnswersTimer on
// the engine's runtime. Later calls run the pass alone.
void start_spoken_answers_processing(const std::function<void()>& run_pass,
                                     const std::function<void()>& start_timer);

}  // namespace tessaly::notes
