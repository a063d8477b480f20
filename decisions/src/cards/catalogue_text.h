// Card texts from the catalogue's "shell" table: when no table of the
// locale's chain has a text id, the id itself stands in, so a card is never
// written with a marker in it.
#pragma once

#include <string>
#include <string_view>

#include "decisions/src/i18n/lookup.h"

namespace tessaly::decisions::cards {

std::string shell_text(std::string_view id, const i18n::Locale& locale,
                       const i18n::Placeholders& pairs = {});

// Whether the trimmed, lower-cased answer equals the text of `id` in any
// language of the "shell" tables, the text first passed through `clean`.
bool answer_matches_any_language(std::string_view answer, std::string_view id,
                                 std::string (*clean)(std::string_view) = nullptr);

}  // namespace tessaly::decisions::cards
