#include "core-lib/src/cards/setup_answers.h"

#include "core-lib/src/notes/setup_answer_clip.h"
#include "core/src/clock.h"
#include "core/src/files/atomic_write.h"
#include "core/src/log.h"
#include "core/src/serial/rfc3339.h"
#include "core/src/text/white_space.h"
#include "decisions/src/cards/setup_card.h"

namespace tessaly::cards {
namespace fs = std::filesystem;

std::optional<std::string> answer_clip_path(const fs::path& registry, const fs::path& recording) {
  auto r = registry.begin();
  auto p = recording.begin();
  for (; r != registry.end(); ++r, ++p) {
    // A trailing separator of the folder reads as an empty last part.
    if (r->empty() && std::next(r) == registry.end()) break;
    if (p == recording.end() || *p != *r) return std::nullopt;
  }
  std::string out;
  for (; p != recording.end(); ++p) {
    if (p->empty()) continue;
    if (*p == "..") return std::nullopt;
    if (!out.empty()) out += '/';
    out += p->string();
  }
  if (out.empty()) return std::nullopt;
  return out;
}

void apply_spoken_setup_answer(const fs::path& registry, const fs::path& recording,
                               const std::optional<std::string>& words) {
  const auto clip = answer_clip_path(registry, recording);
  if (!clip) return;
  auto logger = log::get("tessaly::cards");
  for (const auto& card : notes::list_clip_waiting_cards(registry)) {
    if (card.answer_clip != *clip) continue;
    const std::string now = serial::format_rfc3339_utc(clock().now());
    const bool said = words && !text::is_blank(*words);
    const auto changed =
        said ? decisions::cards::answer_setup_card(card.text, text::trim_white_space(*words), now)
             : decisions::cards::unlink_answer_clip(card.text);
    if (!changed) {
      logger->warn("Setup answer: {} has no frontmatter; left as it was", card.card.string());
      continue;
    }
    try {
      files::write_file_atomic(card.card, *changed);
      logger->info(
          "Setup answer: {} {}", card.card.string(),
          said ? "answered with the recording's words" : "unlinked: the recording held no words");
    } catch (const std::exception& e) {
      logger->warn("Setup answer: could not write {}: {}", card.card.string(), describe(e));
    }
  }
}

}  // namespace tessaly::cards
