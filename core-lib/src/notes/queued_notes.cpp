#include "core-lib/src/notes/queued_notes.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "core/src/clock.h"
#include "core/src/error.h"
#include "core/src/files/atomic_write.h"
#include "core/src/log.h"
#include "core/src/quote.h"
#include "core/src/serial/errors.h"
#include "core/src/serial/serial.h"
#include "core/src/text/line_ends.h"

namespace tessaly::notes {
namespace fs = std::filesystem;
using ordered_json = nlohmann::ordered_json;
namespace {

auto logger() {
  return log::get("tessaly::notes");
}

// The notes of a JSON text, or none when it is not an array of objects.
// Read by our reader, which refuses ill-formed UTF-8 and values nested past
// its depth limit, where a recursive parse or dump would run out of stack.
std::optional<std::vector<QueuedNote>> parse_notes(const std::string& text) {
  ordered_json doc;
  try {
    doc = serial::read_json_text<ordered_json>(text::strip_bom(text));
  } catch (const serial::SerialError&) {
    return std::nullopt;
  }
  if (!doc.is_array()) return std::nullopt;
  std::vector<QueuedNote> notes;
  notes.reserve(doc.size());
  for (const auto& item : doc) {
    if (!item.is_object()) return std::nullopt;
    notes.push_back({item.dump()});
  }
  return notes;
}

void move_aside(const fs::path& file, const std::string& why) {
  fs::path aside;
  try {
    aside = move_queue_file_aside(file);
  } catch (const fs::filesystem_error& e) {
    logger()->warn(
        "queued notes file {} cannot be read ({}) and could not be moved aside: {}; starting "
        "with an empty queue",
        quoted_form(file), why, e.code().message());
    return;
  }
  logger()->warn(
      "queued notes file {} cannot be read ({}); moved it to {} and starting with an empty queue",
      quoted_form(file), why, quoted_form(aside));
}

struct NoteList {
  std::mutex mu;
  std::vector<QueuedNote> notes;  // guarded by mu
};

NoteList& note_list(const fs::path& file) {
  static std::mutex mu;
  static std::map<fs::path, std::unique_ptr<NoteList>> lists;  // guarded by mu
  // Held while loading, so the first callers wait for the load to end.
  std::lock_guard lock(mu);
  auto& list = lists[file];
  if (!list) {
    list = std::make_unique<NoteList>();
    // Round targets are recomputed once studios and growth maps can be read;
    // until then a loaded note keeps the target it was stored with.
    list->notes = load_queued_notes(file, [](QueuedNote&) { return false; });
  }
  return *list;
}

}  // namespace

std::optional<std::string> read_queue_file(const fs::path& file, std::string& why) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    why = ec ? ec.message() : "not a regular file";
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  if (!in || !(text << in.rdbuf())) {
    why = "the read failed";
    return std::nullopt;
  }
  return text.str();
}

fs::path move_queue_file_aside(const fs::path& file) {
  const std::string stamp = fmt::format(
      "{:%Y%m%dT%H%M%SZ}", fmt::gmtime(std::chrono::system_clock::to_time_t(clock().now())));
  fs::path candidate = file.string() + ".unreadable-" + stamp;
  std::error_code ec;
  for (int n = 2; fs::exists(fs::symlink_status(candidate, ec)); ++n) {
    candidate = file.string() + ".unreadable-" + stamp + "-" + std::to_string(n);
  }
  fs::rename(file, candidate);
  return candidate;
}

fs::path queued_notes_path(const fs::path& vault_cache) {
  return vault_cache / "queued-notes.json";
}

fs::path spoken_answers_path(const fs::path& vault_cache) {
  return vault_cache / "spoken-answers.json";
}

std::vector<QueuedNote> load_queued_notes(const fs::path& file, const RefreshQueuedNote& refresh) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(file, ec))) return {};
  std::string why;
  auto text = read_queue_file(file, why);
  std::optional<std::vector<QueuedNote>> notes;
  if (text) {
    notes = parse_notes(*text);
    if (!notes) why = "it is not a JSON array of queued notes";
  }
  if (!notes) {
    move_aside(file, why);
    return {};
  }
  bool changed = false;
  for (auto& note : *notes) {
    if (refresh(note)) changed = true;
  }
  if (changed) {
    try {
      write_queued_notes(file, *notes);
    } catch (const std::exception& e) {
      logger()->warn("could not write back the refreshed queued notes: {}", describe(e));
    }
  }
  return std::move(*notes);
}

void write_queued_notes(const fs::path& file, const std::vector<QueuedNote>& notes) {
  ordered_json doc = ordered_json::array();
  for (const auto& note : notes) doc.push_back(ordered_json::parse(note.json));
  files::write_file_atomic(file, doc.dump(2));
}

std::vector<QueuedNote> queued_notes_snapshot(const fs::path& file) {
  auto& list = note_list(file);
  std::lock_guard lock(list.mu);
  return list.notes;
}

void with_queued_notes(const fs::path& file,
                       const std::function<void(std::vector<QueuedNote>&)>& change) {
  auto& list = note_list(file);
  std::lock_guard lock(list.mu);
  change(list.notes);
}

bool settle_recording_answers(const fs::path& vault_cache,
                              const std::optional<std::string>& vault_folder,
                              const std::string& recording,
                              const std::optional<std::string>& transcript,
                              const SettleSpokenAnswers& settle) {
  return settle(spoken_answers_path(vault_cache), vault_folder, recording, transcript);
}

}  // namespace tessaly::notes
