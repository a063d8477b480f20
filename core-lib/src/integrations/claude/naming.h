// Names of the engine's multiplexer sessions.
#pragma once

#include <string>
#include <string_view>

namespace tessaly::integrations::claude {

// The prefixes of the sessions this engine makes: its own, and the one
// older engines used (still read).
inline constexpr std::string_view kSessionPrefix = "tlwn-";
inline constexpr std::string_view kLegacySessionPrefix = "kw-";

// The tag that ties a session to one vault: "v" and 8 lower-case hex digits,
// the 64-bit FNV-1a hash of the path's text folded to 32 bits (high half XOR
// low half). The text is taken as it is (case, separators, a trailing
// separator): callers pass the vault path as the configuration holds it.
std::string vault_tag(std::string_view path);

}  // namespace tessaly::integrations::claude
