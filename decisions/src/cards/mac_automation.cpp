#include "decisions/src/cards/mac_automation.h"

#include "core/src/text/letter_case.h"
#include "core/src/text/utf8.h"
#include "decisions/src/cards/catalogue_text.h"

namespace tessaly::decisions::cards {
namespace {

// The label without the full stops and exclamation marks at its end.
std::string without_end_punctuation(std::string_view label) {
  while (!label.empty() && (label.back() == '.' || label.back() == '!')) label.remove_suffix(1);
  return std::string(label);
}

}  // namespace

std::string automation_card_slug(std::string_view target) {
  std::string mapped;
  for (std::size_t i = 0; i < target.size(); ++i) {
    auto c = static_cast<unsigned char>(target[i]);
    if (c >= 'A' && c <= 'Z') {
      mapped += text::ascii_lower(static_cast<char>(c));
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      mapped += static_cast<char>(c);
    } else {
      // One "-" per character, not per byte.
      mapped += '-';
      if (c >= 0x80) {
        while (i + 1 < target.size() && text::is_utf8_continuation(target[i + 1])) {
          ++i;
        }
      }
    }
  }
  auto begin = mapped.find_first_not_of('-');
  std::string trimmed = begin == std::string::npos
                            ? ""
                            : mapped.substr(begin, mapped.find_last_not_of('-') - begin + 1);
  return "mac-automation-" + trimmed;
}

std::string automation_card_note(bool switched_off, std::string_view app, std::string_view target,
                                 const i18n::Locale& locale) {
  const i18n::Placeholders pairs{{"app", std::string(app)}, {"target", std::string(target)}};
  if (!switched_off) return shell_text("ae_ask_note", locale, pairs);
  return shell_text("ae_off_note", locale, pairs) + "\n\n[" +
         shell_text("ae_open_settings", locale) + "](" + std::string(kAutomationSettingsLink) + ")";
}

bool is_automation_go_answer(std::string_view answer) {
  return answer_matches_any_language(answer, "ae_ask_now") ||
         answer_matches_any_language(answer, "ae_its_on", &without_end_punctuation);
}

std::string automation_answer_text(bool switched_on, bool declined, std::string_view target) {
  const std::string t(target);
  if (declined) {
    return "[Answer received from the user] The person did not let this app use " + t +
           " now. Do not try " + t +
           " again in this session and do not reach it another way; carry on without it and say "
           "in your report what you could not do.";
  }
  if (switched_on) {
    return "[Answer received from the user] The person says " + t +
           " is switched on for this app now (System Settings, Privacy & Security, Automation). "
           "Run the command that was refused again, alone, then carry on.";
  }
  return "[Answer received from the user] The person is at the computer now and expects macOS to "
         "ask whether this app may use " +
         t +
         ". Run the command that was refused again now, alone, and let it wait: macOS shows its "
         "question and they click Allow. Then carry on with what you were doing.";
}

}  // namespace tessaly::decisions::cards
