#include "core-lib/src/integrations/claude/tmux.h"

#include <chrono>
#include <sstream>

#include "core/src/error.h"
#include "core/src/log.h"
#include "platform/src/child_process.h"

namespace tessaly::integrations::claude {
namespace {

auto logger() {
  return log::get("tessaly::integrations::claude");
}

// tmux answers at once; a hung server must not hold a shutdown.
constexpr std::chrono::seconds kTmuxTimeLimit{10};

platform::ChildResult run_tmux(const Multiplexer& mux, std::vector<std::string> args) {
  platform::ChildSpec spec;
  spec.program = mux.program;
  if (mux.socket_name) spec.args = {"-L", *mux.socket_name};
  spec.args.insert(spec.args.end(), args.begin(), args.end());
  spec.time_limit = kTmuxTimeLimit;
  return platform::run_child(spec);
}

}  // namespace

std::vector<std::string> list_all_sessions(const Multiplexer& mux) {
  platform::ChildResult r;
  try {
    r = run_tmux(mux, {"list-sessions", "-F", "#{session_name}"});
  } catch (const std::exception& e) {
    throw Error("Failed to list tmux sessions", e);
  }
  std::vector<std::string> names;
  if (r.ending != platform::ChildResult::Ending::Exited || r.exit_code != 0) return names;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) names.push_back(line);
  }
  return names;
}

void kill_session(const Multiplexer& mux, const std::string& name) {
  try {
    // "=" asks for this exact name, not the first session it is a prefix of.
    run_tmux(mux, {"kill-session", "-t", "=" + name});
  } catch (const std::exception& e) {
    throw Error("Failed to kill tmux session", e);
  }
  logger()->info("Killed tmux session: {}", name);
}

}  // namespace tessaly::integrations::claude
