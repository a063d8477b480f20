// Stuck-note cards: a note the person wrote to an agent session, a studio or
// a round that could not be delivered becomes a card showing the note, why it
// is stuck, and two answers: keep trying, or drop the note. These rules build
// the card's texts in the person's language and read the answer in any
// language. Pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "decisions/src/i18n/lookup.h"

namespace tessaly::decisions::cards {

// "A note to {target} could not be delivered".
std::string stuck_note_question(std::string_view target, const i18n::Locale& locale);

// (keep label, drop label): the card's two suggested answers.
std::pair<std::string, std::string> stuck_note_choices(const i18n::Locale& locale);

// Why the note is stuck, from the last delivery error.
std::string stuck_note_why(std::string_view error, const i18n::Locale& locale);

// The card's body: the note's first 240 characters, when it was queued, how
// many tries, why, and what the two answers do.
std::string stuck_note_text(std::string_view target, std::optional<std::string_view> product,
                            std::string_view words, std::string_view queued_at,
                            std::uint32_t attempts, std::string_view error,
                            const i18n::Locale& locale);

// Whom the card names: the first of the studio's name, the studio's slug and
// the map's name (or slug) that is not blank, trimmed; else the cadence.
std::string stuck_note_target(std::optional<std::string_view> studio_name,
                              std::optional<std::string_view> studio_slug,
                              std::optional<std::string_view> map_name_or_slug,
                              std::string_view cadence);

// The note's words without the "(About map `{about}`.) " that leads a studio
// note about a map.
std::string_view stuck_note_words(std::string_view note, std::optional<std::string_view> about);

// True when the trimmed answer is the drop label of any language, whatever
// the case.
bool is_stuck_drop_answer(std::string_view answer);

}  // namespace tessaly::decisions::cards
