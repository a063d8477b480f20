// Automation consent cards. On macOS an agent that drives another app
// through Apple Events needs the Automation permission; when the hook refuses
// such a command, a card explains what is needed. These rules build the
// card's slug and note, read the person's answer in any language, and word
// the reply typed into the waiting agent session. Pure.
#pragma once

#include <string>
#include <string_view>

#include "decisions/src/i18n/lookup.h"

namespace tessaly::decisions::cards {

// Opens the Automation pane of the macOS privacy settings.
inline constexpr std::string_view kAutomationSettingsLink =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Automation";

// "mac-automation-" and the target's name with ASCII letters lower-cased,
// digits kept and every other character a "-", trimmed of "-".
std::string automation_card_slug(std::string_view target);

// The note of the ask card, or of the switched-off card with a link to the
// settings.
std::string automation_card_note(bool switched_off, std::string_view app, std::string_view target,
                                 const i18n::Locale& locale);

// True when the answer is "Ask now" or "It's on now" in any language.
bool is_automation_go_answer(std::string_view answer);

// The reply for the agent: declined, switched on, or about to be asked.
std::string automation_answer_text(bool switched_on, bool declined, std::string_view target);

}  // namespace tessaly::decisions::cards
