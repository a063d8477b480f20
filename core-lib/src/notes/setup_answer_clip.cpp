#include "core-lib/src/notes/setup_answer_clip.h"

#include <algorithm>

#include "core-lib/src/notes/asset_note.h"
#include "core/src/log.h"
#include "decisions/src/cards/setup_card.h"

namespace tessaly::notes {
namespace fs = std::filesystem;
namespace {

auto logger() {
  return log::get("tessaly::notes");
}

std::vector<fs::path> entries_of(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

std::vector<ClipWaitingCard> list_clip_waiting_cards(const fs::path& registry) {
  std::vector<ClipWaitingCard> out;
  for (const auto& folder : entries_of(registry)) {
    for (const auto& card : entries_of(folder / "questions")) {
      if (card.extension() != ".md") continue;
      try {
        std::string text = read_note_file(card);
        if (auto clip = decisions::cards::setup_answer_clip(text)) {
          out.push_back({card, std::move(text), std::move(*clip)});
        }
      } catch (const Error&) {
        // A card that cannot be read is not waiting as far as this pass knows.
      }
    }
  }
  return out;
}

std::optional<fs::path> answer_clip_note(const fs::path& registry, const std::string& answer_clip) {
  const fs::path clip(answer_clip);
  if (answer_clip.empty() || clip.has_root_path()) return std::nullopt;
  const fs::path normal = clip.lexically_normal();
  if (normal.empty() || *normal.begin() == "..") return std::nullopt;
  return registry / clip;
}

void settle_waiting_setup_answers(const fs::path& registry, const ApplySpokenSetupAnswer& apply) {
  for (const auto& card : list_clip_waiting_cards(registry)) {
    const auto note = answer_clip_note(registry, card.answer_clip);
    if (!note) {
      logger()->warn(
          "Setup answer: {} names the recording {}, which is not inside the registry folder; "
          "refused, the card keeps waiting",
          card.card.string(), card.answer_clip);
      continue;
    }
    std::string text;
    try {
      text = read_note_file(*note);
    } catch (const Error&) {
      logger()->warn("Setup answer: the recording {} is gone; its card keeps waiting",
                     card.answer_clip);
      continue;
    }
    try {
      auto record = read_note_transcription(text);
      if (record.audio_status != models::asset::AudioStatus::Done) continue;
      apply(registry, *note, record.transcription);
    } catch (const std::exception&) {
      // A note that does not parse is passed over; the apply step reports
      // its own failures, and none may stop the pass.
      continue;
    }
  }
}

}  // namespace tessaly::notes
