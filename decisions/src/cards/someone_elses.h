// Someone else's vault: a vault kept on this computer for another person's
// product or business. Its agent instructions file (CLAUDE.md) then carries a
// marked section telling every session to keep away from the person's own
// mail, accounts and sources. This rule adds or removes that section so it is
// present exactly when the vault is marked. Pure.
#pragma once

#include <string>
#include <string_view>

namespace tessaly::decisions::cards {

// The line that opens and closes the section.
inline constexpr std::string_view kSomeoneElsesMarker = "<!-- someone-elses: kept by the app -->";

// The file's text with the section right after its first line when the vault
// is someone else's, and without it otherwise. Idempotent.
std::string sync_someone_elses_section(std::string_view text, bool someone_elses);

}  // namespace tessaly::decisions::cards
