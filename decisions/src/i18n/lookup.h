// Looking texts up in the message catalogue for the person's locale: the
// locale's fallback chain (language and region, the language, English) and
// named placeholders. Pure: no I/O; fails only when the compiled catalogue
// is faulty (see message_catalogue).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decisions/src/i18n/catalogue.h"

namespace tessaly::decisions::i18n {

struct Locale {
  std::string language;               // never empty, ASCII lower case: "sv"
  std::optional<std::string> region;  // two ASCII capitals: "FI"

  bool operator==(const Locale&) const = default;
};

using Placeholders = std::vector<std::pair<std::string, std::string>>;

// A language tag as people and the catalogue write it ("pt_br", " EN-gb ",
// "zh-Hant-TW") as a locale; a blank tag is English.
Locale normalize_locale(std::string_view tag);

// The locale tags tried in turn: "sv-FI", "sv", "en" (English once).
std::vector<std::string> locale_chain(const Locale& locale);

// The text of `id` in `ns` from the first tag of the chain whose table holds
// it; none when no table does. The view lives as long as the catalogue.
std::optional<std::string_view> i18n_text(const Catalogue& catalogue, std::string_view ns,
                                          std::string_view id, const Locale& locale);
std::optional<std::string_view> i18n_text(std::string_view ns, std::string_view id,
                                          const Locale& locale);

// Replaces "{name}" by its value for each pair in turn; placeholders without
// a pair stay as written.
std::string fill_placeholders(std::string_view text, const Placeholders& pairs);

// The filled text, or "⟦{ns}.{id}⟧" when no table of the chain has the id.
std::string i18n_lookup(std::string_view ns, std::string_view id, const Placeholders& pairs,
                        const Locale& locale);

// The wording written for a PC: for each tag of the chain, its "{id}_pc"
// text, else its "{id}" text with every "Mac" turned into "PC"; none when no
// table of the chain has either.
std::optional<std::string> i18n_text_pc(std::string_view ns, std::string_view id,
                                        const Locale& locale);

// i18n_lookup with the PC wording.
std::string i18n_lookup_pc(std::string_view ns, std::string_view id, const Placeholders& pairs,
                           const Locale& locale);

// The locales of every catalogue table of `ns` ("shell" has the 24
// languages), for rules that must recognise an answer in any language.
std::vector<Locale> catalogue_locales(std::string_view ns);

}  // namespace tessaly::decisions::i18n
