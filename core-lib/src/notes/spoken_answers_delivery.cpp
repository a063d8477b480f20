#include "core-lib/src/notes/spoken_answers_delivery.h"

#include <fmt/format.h>

#include "core/src/log.h"
#include "core/src/text/white_space.h"

namespace tessaly::notes {
namespace fs = std::filesystem;
namespace {

auto logger() {
  return log::get("tessaly::notes");
}

// " (\"<trimmed words>\")", or empty without words.
std::string words_excerpt(const std::optional<std::string>& words) {
  if (!words) return {};
  const std::string_view trimmed = text::trim_white_space(*words);
  if (trimmed.empty()) return {};
  return fmt::format(" (\"{}\")", trimmed);
}

}  // namespace

NoCardError::NoCardError(const std::string& card)
    : Error(fmt::format("its card {} is not on this computer", card)) {}

bool recording_note_gone(const fs::path& path) {
  std::error_code ec;
  (void)fs::symlink_status(path, ec);
  return ec == std::errc::no_such_file_or_directory;
}

bool deliver_spoken_answers(const fs::path& queue, const std::optional<std::string>& vault,
                            const std::string& recording, const std::optional<std::string>& words,
                            const ApplySpokenAnswer& apply) {
  std::lock_guard lock(spoken_answers_queue_lock());
  auto entries = read_spoken_answers_queue(queue);
  std::vector<QueuedSpokenAnswer> others, waiting;
  for (auto& e : entries) (e.asset == recording ? waiting : others).push_back(std::move(e));
  if (waiting.empty()) return true;

  bool any_stays = false;
  for (auto& entry : waiting) {
    try {
      apply(entry, vault, words);
      continue;  // applied: it leaves the queue
    } catch (const std::exception& e) {
      const std::string why = describe(e);
      if (recording_note_gone(entry.asset)) {
        logger()->warn("Spoken answer {}: {}", entry.id, why);
        continue;  // nothing left to try again with
      }
      if (dynamic_cast<const NoCardError*>(&e)) {
        if (!entry.no_card) {
          logger()->error(
              "Spoken answer {}: {}; the recording {} and its words{} are kept, not applied",
              entry.id, why, entry.asset, words_excerpt(words));
          entry.no_card = true;
        }
      } else {
        logger()->warn("Spoken answer {}: {}; kept, with its recording, to be tried again",
                       entry.id, why);
      }
    }
    others.push_back(std::move(entry));
    any_stays = true;
  }
  try {
    write_spoken_answers_queue(queue, others);
  } catch (const std::exception& e) {
    logger()->warn("Spoken answer: could not rewrite the queue: {}", describe(e));
    return false;
  }
  return !any_stays;
}

}  // namespace tessaly::notes
