#include "decisions/src/cards/engine_choice.h"

#include "decisions/src/cards/card_fields.h"
#include "decisions/src/frontmatter/unicode_text.h"
#include "decisions/src/i18n/ascii_case.h"

namespace tessaly::decisions::cards {
namespace {

using i18n::equals_ascii_nocase;

bool matches_label(std::string_view answer, std::string_view label) {
  std::string_view short_form = label.substr(0, label.find(" ("));
  return equals_ascii_nocase(answer, label) || equals_ascii_nocase(answer, short_form);
}

}  // namespace

std::optional<EngineChoice> engine_choice_from_label(std::string_view answer) {
  answer = frontmatter::trim_unicode(answer);
  if (matches_label(answer, kClaudeLabel)) return EngineChoice::ClaudeCode;
  if (matches_label(answer, kChatGptLabel)) return EngineChoice::Codex;
  return std::nullopt;
}

bool is_paused(std::string_view note_text) {
  auto value = card_field(note_text, "paused");
  return value && equals_ascii_nocase(frontmatter::trim_unicode(*value), "true");
}

}  // namespace tessaly::decisions::cards
