#include "decisions/src/cards/stuck_note.h"

#include "core/src/text/utf8.h"
#include "core/src/text/white_space.h"
#include "decisions/src/cards/catalogue_text.h"

namespace tessaly::decisions::cards {
namespace {

constexpr std::size_t kShownChars = 240;

// The first 240 characters, and "…" when there were more.
std::string shown_words(std::string_view words) {
  std::size_t i = 0;
  std::size_t n = 0;
  while (i < words.size() && n < kShownChars) {
    text::decode_utf8(words, i);
    ++n;
  }
  std::string out(words.substr(0, i));
  if (i < words.size()) out += "\u2026";
  return out;
}

}  // namespace

std::string stuck_note_question(std::string_view target, const i18n::Locale& locale) {
  return shell_text("note_stuck_question", locale, {{"target", std::string(target)}});
}

std::pair<std::string, std::string> stuck_note_choices(const i18n::Locale& locale) {
  return {shell_text("note_stuck_keep", locale), shell_text("note_stuck_drop", locale)};
}

std::string stuck_note_why(std::string_view error, const i18n::Locale& locale) {
  std::string_view trimmed = text::trim_white_space(error);
  if (trimmed.find("unknown dreamer cadence") != std::string_view::npos) {
    return shell_text("note_stuck_why_unknown", locale);
  }
  if (auto at = trimmed.find("There is no studio"); at != std::string_view::npos) {
    return std::string(trimmed.substr(at));
  }
  return shell_text("note_stuck_why_other", locale, {{"error", std::string(trimmed)}});
}

std::string stuck_note_text(std::string_view target, std::optional<std::string_view> product,
                            std::string_view words, std::string_view queued_at,
                            std::uint32_t attempts, std::string_view error,
                            const i18n::Locale& locale) {
  std::string about =
      product ? shell_text("note_stuck_about", locale, {{"product", std::string(*product)}}) : "";
  auto [keep, drop] = stuck_note_choices(locale);
  return shell_text("note_stuck_note", locale,
                    {{"target", std::string(target)},
                     {"about", about},
                     {"words", shown_words(words)},
                     {"queued_at", std::string(queued_at)},
                     {"tries", std::to_string(attempts)},
                     {"why", stuck_note_why(error, locale)},
                     {"keep", keep},
                     {"drop", drop}});
}

std::string stuck_note_target(std::optional<std::string_view> studio_name,
                              std::optional<std::string_view> studio_slug,
                              std::optional<std::string_view> map_name_or_slug,
                              std::string_view cadence) {
  for (const auto& candidate : {studio_name, studio_slug, map_name_or_slug}) {
    if (candidate && !text::is_blank(*candidate)) {
      return std::string(text::trim_white_space(*candidate));
    }
  }
  return std::string(cadence);
}

std::string_view stuck_note_words(std::string_view note, std::optional<std::string_view> about) {
  if (!about) return note;
  const std::string prefix = "(About map `" + std::string(*about) + "`.) ";
  if (note.starts_with(prefix)) note.remove_prefix(prefix.size());
  return note;
}

bool is_stuck_drop_answer(std::string_view answer) {
  return answer_matches_any_language(answer, "note_stuck_drop");
}

}  // namespace tessaly::decisions::cards
