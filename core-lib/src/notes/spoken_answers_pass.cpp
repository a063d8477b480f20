#include "core-lib/src/notes/spoken_answers_pass.h"

#include <atomic>

#include "core-lib/src/notes/asset_note.h"
#include "core/src/clock.h"
#include "core/src/log.h"
#include "core/src/text/utf8.h"

namespace tessaly::notes {
namespace fs = std::filesystem;
namespace {

auto logger() {
  return log::get("tessaly::notes");
}

// Under the lock: reads the queue afresh, changes the first entry with `id`
// and writes the queue; nothing is written when the entry has left.
void change_entry(const fs::path& queue, const std::string& id,
                  const std::function<void(QueuedSpokenAnswer&)>& change) {
  try {
    std::lock_guard lock(spoken_answers_queue_lock());
    auto entries = read_spoken_answers_queue(queue);
    for (auto& e : entries) {
      if (e.id != id) continue;
      change(e);
      write_spoken_answers_queue(queue, entries);
      return;
    }
  } catch (const std::exception& e) {
    logger()->warn("Spoken answer: could not rewrite the queue: {}", describe(e));
  }
}

std::string destination(const QueuedSpokenAnswer& entry) {
  std::string card = entry.intent_card();
  return card.empty() ? "its destination" : card;
}

void look_at(const SpokenAnswersPass& pass, const QueuedSpokenAnswer& entry) {
  std::string text;
  try {
    text = pass.read_note ? pass.read_note(entry.asset) : read_note_file(entry.asset);
    if (!text::is_valid_utf8(text)) throw Error("the note is not UTF-8 text");
  } catch (const std::exception& e) {
    if (recording_note_gone(entry.asset)) {
      logger()->warn("Spoken answer {}: the recording {} is gone", entry.id, entry.asset);
      deliver_spoken_answers(pass.queue, pass.vault, entry.asset, std::nullopt, pass.apply);
    } else {
      // The note is still there: its words may yet be read, so nothing is
      // delivered without them.
      logger()->warn(
          "Spoken answer {}: could not read the recording {}: {}; kept, to be tried again",
          entry.id, entry.asset, describe(e));
    }
    return;
  }
  models::asset::AssetFrontmatter record;
  try {
    record = read_note_transcription(text);
  } catch (const std::exception&) {
    return;  // not an asset note (yet): the answer waits
  }
  using models::asset::AudioStatus;
  if (record.audio_status == AudioStatus::Done) {
    deliver_spoken_answers(pass.queue, pass.vault, entry.asset, record.transcription, pass.apply);
  } else if (record.audio_status == AudioStatus::Failed) {
    if (entry.retries < kSpokenAnswerRetries) {
      const std::uint32_t n = entry.retries + 1;
      logger()->warn(
          "Spoken answer {}: the recording {} could not be read; trying again ({} of {})", entry.id,
          entry.asset, n, kSpokenAnswerRetries);
      change_entry(pass.queue, entry.id, [n](QueuedSpokenAnswer& e) { e.retries = n; });
      if (pass.retranscribe) pass.retranscribe(entry.asset);
    } else if (!entry.gave_up) {
      logger()->error(
          "Spoken answer {}: could not read the recording {} for {} after {} attempts; kept, "
          "with its card waiting on it (Try again on the card)",
          entry.id, entry.asset, destination(entry), entry.retries + 1);
      change_entry(pass.queue, entry.id, [](QueuedSpokenAnswer& e) { e.gave_up = true; });
    }
  }
}

}  // namespace

void process_spoken_answers_queue(const SpokenAnswersPass& pass) {
  std::vector<QueuedSpokenAnswer> entries;
  {
    std::lock_guard lock(spoken_answers_queue_lock());
    entries = read_spoken_answers_queue(pass.queue);
  }
  for (const auto& entry : entries) {
    try {
      look_at(pass, entry);
    } catch (const std::exception& e) {
      logger()->warn("Spoken answer {}: {}", entry.id, describe(e));
    }
  }
}

SpokenAnswersTimer::SpokenAnswersTimer(std::function<void()> run_pass, std::chrono::seconds period)
    : run_pass_(std::move(run_pass)), period_(period), next_(clock().steady_now() + period) {}

void SpokenAnswersTimer::poll() {
  while (clock().steady_now() >= next_) {
    next_ += period_;
    try {
      run_pass_();
    } catch (const std::exception& e) {
      logger()->warn("Spoken answers: a queue pass failed: {}", describe(e));
    }
  }
}

void start_spoken_answers_processing(const std::function<void()>& run_pass,
                                     const std::function<void()>& start_timer) {
  static std::atomic<bool> timer_started{false};
  run_pass();
  if (!timer_started.exchange(true)) start_timer();
}

}  // namespace tessaly::notes
