// The two queues kept in the vault cache folder: "queued-notes.json", the
// notes the person wrote for agent sessions that could not take them yet,
// and "spoken-answers.json", answers waiting for their recording to be
// transcribed. This file locates them, loads the note queue once per
// process and hands a transcribed recording to the spoken-answer settler.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::notes {

// One queued note: its JSON object as stored, keys in their order, so
// nothing the note carries is lost on the way back to the file.
struct QueuedNote {
  std::string json;
  bool operator==(const QueuedNote&) const = default;
};

// May rewrite a note's round target; answers whether it did.
using RefreshQueuedNote = std::function<bool(QueuedNote&)>;

// <vault cache folder>/queued-notes.json and spoken-answers.json, for the
// vault cache folder `vault_cache` (paths::vault_cache_dir).
std::filesystem::path queued_notes_path(const std::filesystem::path& vault_cache);
std::filesystem::path spoken_answers_path(const std::filesystem::path& vault_cache);

// The notes in `file`, in order, each passed through `refresh`; when any
// changed, the list is written back once. A missing file gives an empty
// list. A file that cannot be read, or is not a JSON array of objects, is
// moved aside to "<name>.unreadable-<UTC time>" with a warning and the list
// starts empty, so the next write of the queue never destroys notes it
// could not read. Never fails.
std::vector<QueuedNote> load_queued_notes(const std::filesystem::path& file,
                                          const RefreshQueuedNote& refresh);

// The whole of a queue file, or none with the reason in `why`.
std::optional<std::string> read_queue_file(const std::filesystem::path& file, std::string& why);

// Renames a queue file that cannot be read to "<name>.unreadable-<UTC time>"
// (numbered when that name is taken), so that the next write of the queue
// cannot destroy what might still be recovered. Returns the new path; throws
// std::filesystem::filesystem_error when the rename fails. Logs nothing.
std::filesystem::path move_queue_file_aside(const std::filesystem::path& file);

// Writes the whole list as an indented JSON array, atomically (unique
// temporary beside the file), creating the folder. Throws tessaly::Error.
void write_queued_notes(const std::filesystem::path& file, const std::vector<QueuedNote>& notes);

// The process-wide list of the queue file `file` (queued_notes_path),
// loaded from it on first use (the first callers wait for the load), then
// kept behind one lock.
std::vector<QueuedNote> queued_notes_snapshot(const std::filesystem::path& file);
// Runs `change` on the list of `file` under its lock.
void with_queued_notes(const std::filesystem::path& file,
                       const std::function<void(std::vector<QueuedNote>&)>& change);

// Settles the spoken answers queued for one recording: (queue file, vault
// folder or none, recording path, transcript or none) -> whether all is settled.
using SettleSpokenAnswers = std::function<bool(
    const std::filesystem::path& queue, const std::optional<std::string>& vault_folder,
    const std::string& recording, const std::optional<std::string>& transcript)>;

// Calls `settle` with the spoken-answer queue in `vault_cache` and the
// configured vault folder (none when the configuration cannot be loaded),
// and answers its answer.
bool settle_recording_answers(const std::filesystem::path& vault_cache,
                              const std::optional<std::string>& vault_folder,
                              const std::string& recording,
                              const std::optional<std::string>& transcript,
                              const SettleSpokenAnswers& settle);

}  // namespace tessaly::notes
