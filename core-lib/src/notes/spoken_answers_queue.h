// The spoken-answers queue: answers recorded in the shell that wait for their
// recording to be transcribed, one JSON array per vault in
// "spoken-answers.json" in the vault cache folder (spoken_answers_path).
// The file belongs to this machine, not to the vault.
//
// Every read-change-write of the file, from any thread, holds
// spoken_answers_queue_lock() for its whole length, so no change is lost
// between reading and writing. Only one engine process serves a vault, so the
// lock need not reach across processes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::notes {

// Where an answer goes, as its compact JSON object text (tagged by `kind`:
// "answer", "off", "map", "studio", "steer"), kept whole so members this
// engine does not read survive the round trip.
struct SpokenIntent {
  std::string json = "{}";
  bool operator==(const SpokenIntent&) const = default;
};

// One queued answer. The members from `intent` to `from` are those of the
// request that queued it, stored flat.
struct QueuedSpokenAnswer {
  std::string id;     // "rec-<microseconds since 1970>"
  std::string asset;  // the recording's asset note; the answer waits on it
  SpokenIntent intent;
  std::string typed;
  std::vector<std::string> attachments;
  std::uint32_t seconds = 0;
  std::optional<std::string> locale;
  std::optional<std::string> language;
  std::optional<std::string> from;
  std::string queued_at;      // UTC, "YYYY-MM-DDTHH:MM:SSZ"
  std::uint32_t retries = 0;  // re-transcriptions started, 0 to 3
  bool gave_up = false;       // re-transcriptions used up, reported once
  bool no_card = false;       // its card is not on this computer, reported once
  std::optional<std::string> card_copy;
  bool operator==(const QueuedSpokenAnswer&) const = default;

  // The intent's `kind` and, for "answer" and "off", its `card`; empty when
  // absent.
  std::string intent_kind() const;
  std::string intent_card() const;
};

// The one lock of every spoken-answers queue of the process. A holder that
// throws releases it on the way out, so later users go on.
std::mutex& spoken_answers_queue_lock();

// The entries of the queue file, in order. A missing file is an empty queue.
// A file that exists but cannot be read or decoded (not an array, or any one
// entry unreadable) is moved aside to "<name>.unreadable-<UTC time>" with an
// error in the log, and the queue starts empty: the next write cannot destroy
// answers that might still be recovered. Never fails. Caller holds the lock.
std::vector<QueuedSpokenAnswer> read_spoken_answers_queue(const std::filesystem::path& queue);

// Replaces the file's content with `entries`, indented two spaces, "[]" when
// empty, atomically, creating the folder. Throws tessaly::Error; the file
// then keeps its previous content. Caller holds the lock.
void write_spoken_answers_queue(const std::filesystem::path& queue,
                                const std::vector<QueuedSpokenAnswer>& entries);

// An entry as a JSON object with the members and omissions of the file.
nlohmann::json spoken_answer_entry_json(const QueuedSpokenAnswer& entry);

// Appends `entry` under the lock (read, append, write). Throws tessaly::Error
// when the write fails; the queue is then unchanged.
void append_spoken_answer(const std::filesystem::path& queue, const QueuedSpokenAnswer& entry);

// A new entry id, "rec-" and the microseconds since 1970 on the process clock;
// never the same twice in a process, even within one microsecond (a later id
// then takes the next free microsecond). Any thread.
std::string new_spoken_answer_id();

}  // namespace tessaly::notes
