#include "core-lib/src/integrations/claude/browser_verify_reap.h"

#include <string_view>

#include "core-lib/src/integrations/claude/naming.h"
#include "core/src/log.h"

namespace tessaly::integrations::claude {
namespace {

auto logger() {
  return log::get("tessaly::integrations::claude");
}

bool belongs(std::string_view name, std::string_view own) {
  for (std::string_view prefix : {kSessionPrefix, kLegacySessionPrefix}) {
    if (name.starts_with(prefix)) {
      name.remove_prefix(prefix.size());
      break;
    }
  }
  return name.starts_with(own);
}

}  // namespace

void reap_browser_verify_sessions(const std::optional<std::string>& vault_path,
                                  const Multiplexer& mux) {
  if (!vault_path) return;
  const std::string own = "browser-verify-" + vault_tag(*vault_path) + "-";
  std::vector<std::string> names;
  try {
    names = list_all_sessions(mux);
  } catch (const std::exception&) {
    return;
  }
  for (const auto& name : names) {
    if (!belongs(name, own)) continue;
    logger()->info("browser verify: reaping session {} on shutdown", name);
    try {
      kill_session(mux, name);
    } catch (const std::exception&) {
      // The shutdown goes on; the session ends with the tmux server.
    }
  }
}

}  // namespace tessaly::integrations::claude
