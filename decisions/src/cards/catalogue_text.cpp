#include "decisions/src/cards/catalogue_text.h"

#include "core/src/text/letter_case.h"
#include "core/src/text/white_space.h"

namespace tessaly::decisions::cards {

std::string shell_text(std::string_view id, const i18n::Locale& locale,
                       const i18n::Placeholders& pairs) {
  auto text = i18n::i18n_text("shell", id, locale);
  return i18n::fill_placeholders(text ? *text : id, pairs);
}

bool answer_matches_any_language(std::string_view answer, std::string_view id,
                                 std::string (*clean)(std::string_view)) {
  const std::string wanted = text::unicode_lower(text::trim_white_space(answer));
  // Every language, not only the person's: a label pressed in another
  // language still counts.
  for (const auto& locale : i18n::catalogue_locales("shell")) {
    auto label = i18n::i18n_text("shell", id, locale);
    if (!label) continue;
    std::string text(text::trim_white_space(*label));
    if (clean) text = clean(text);
    if (text::unicode_lower(text) == wanted) return true;
  }
  return false;
}

}  // namespace tessaly::decisions::cards
