// Set-up question cards answered by voice wait on their recording: the card's
// front matter names the recording's asset note in `answer_clip`, relative to
// the registry folder. settle_waiting_setup_answers is the pass the GPU
// scheduler runs once at its start over every card still waiting.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::notes {

struct ClipWaitingCard {
  std::filesystem::path card;
  std::string text;
  std::string answer_clip;
};

// The cards in "<registry>/<folder>/questions/*.md" (extension exactly "md")
// whose front matter has an `answer_clip`, sorted by path. What cannot be
// read is passed over. Never fails.
std::vector<ClipWaitingCard> list_clip_waiting_cards(const std::filesystem::path& registry);

// Settles the cards waiting on one recording: (registry folder, recording
// note path, its words or none). Reports its own failures.
using ApplySpokenSetupAnswer =
    std::function<void(const std::filesystem::path& registry, const std::filesystem::path& note,
                       const std::optional<std::string>& words)>;

// The recording note an `answer_clip` names inside `registry`; none when the
// clip is empty, absolute, or climbs out of the registry folder.
std::optional<std::filesystem::path> answer_clip_note(const std::filesystem::path& registry,
                                                      const std::string& answer_clip);

// For each waiting card, in order: a recording whose `audio_status` is done
// is applied with its transcript (none when it has none); any other status
// leaves the card waiting. A clip naming a place outside the registry folder
// is refused and a recording that cannot be read is reported, each with a
// warning; a note that does not parse is passed over. Never throws.
void settle_waiting_setup_answers(const std::filesystem::path& registry,
                                  const ApplySpokenSetupAnswer& apply);

}  // namespace tessaly::notes
