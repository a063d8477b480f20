// Ending the browser-verification sessions of this vault when the engine
// shuts down, so no agent session of a check nobody waits for stays behind.
#pragma once

#include <optional>
#include <string>

#include "core-lib/src/integrations/claude/tmux.h"

namespace tessaly::integrations::claude {

// Ends every session of `mux` whose name starts with "browser-verify-",
// the vault's tag (vault_tag of `vault_path`) and "-", with or without one
// of the engine's session prefixes in front ("tlwn-", "kw-": the names the
// session start gives), logging "browser verify: reaping session {} on
// shutdown" for each. Nothing when no vault is configured. Blocking; never
// throws: a listing or ending that fails is dropped.
void reap_browser_verify_sessions(const std::optional<std::string>& vault_path,
                                  const Multiplexer& mux = {});

}  // namespace tessaly::integrations::claude
