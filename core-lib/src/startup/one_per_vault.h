// One engine per vault: at start-up the daemon command stops the engines
// of the same vault that are still running. An engine of this vault runs
// the same executable, was started with the subcommand "daemon" and has the
// vault's agent working folder (paths::agent_cwd_dir) as its working
// folder, which the daemon command makes its own before it gets here.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/src/clock.h"

namespace tessaly::startup {

// The recognition rule for one process: its executable is known and is
// `own_exe`, its second command-line argument is exactly "daemon", and its
// working folder is known and is `own_cwd` (paths compared as paths).
bool is_engine_of_this_vault(const std::optional<std::filesystem::path>& exe,
                             const std::vector<std::string>& args,
                             const std::optional<std::filesystem::path>& cwd,
                             const std::filesystem::path& own_exe,
                             const std::filesystem::path& own_cwd);

// What stop_earlier_daemons needs of the machine; the defaults are the
// real ones, tests put in their own.
struct StopOptions {
  // The deadline's time source.
  const Clock* clock = &tessaly::clock();
  // Waits between two looks at the process list; sleeps by default.
  std::function<void(std::chrono::milliseconds)> pause;
  // The executable engines run; the running one's when unset.
  std::optional<std::filesystem::path> own_executable;
};

// Stops the other engines of this user that serve the vault whose agent
// working folder is `agent_cwd`: asks each to terminate, waits up to
// `grace` (looking every 250 ms), then kills those still running. Never
// the calling process. Gives how many it found. Blocks for at most the
// grace period and one more look. Never fails.
unsigned stop_earlier_daemons(const std::filesystem::path& agent_cwd,
                              std::chrono::milliseconds grace, const StopOptions& options = {});

}  // namespace tessaly::startup
