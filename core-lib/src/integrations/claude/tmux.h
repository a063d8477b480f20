// The terminal multiplexer (tmux) the agent sessions live in: listing the
// sessions of its server and ending one. Blocking: callers on the runtime
// run these on the blocking pool. The program runs from an argument vector,
// never through a shell.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tessaly::integrations::claude {

// Which tmux, and which of its servers.
struct Multiplexer {
  // The program; a name without "/" is looked up along PATH.
  std::string program = "tmux";
  // A named server ("tmux -L <name>"); none: the user's default server.
  // Tests name a private one so they never touch the person's sessions.
  std::optional<std::string> socket_name;
};

// Every session name on the server, in tmux's order. Empty when no server
// runs (tmux then exits non-zero). Throws Error "Failed to list tmux
// sessions" over the cause when tmux cannot be run.
std::vector<std::string> list_all_sessions(const Multiplexer& mux);

// Ends the session `name` and logs "Killed tmux session: {}". A session
// that was already gone counts as ended. Throws Error "Failed to kill tmux
// session" over the cause when tmux cannot be run.
void kill_session(const Multiplexer& mux, const std::string& name);

}  // namespace tessaly::integrations::claude
