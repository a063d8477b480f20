// Questions about processes on this machine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::platform {

// Whether `pid` names a live process. A process that has exited but not yet
// been reaped (a zombie) counts as gone. A process of another user that may
// not be signalled counts as live. Never fails; safe from any thread. The
// answer is a snapshot: the process may end, or the id be reused, right after.
bool is_pid_running(int32_t pid);

// This process's id.
int32_t current_pid();

// Runs `program` (an absolute path: no search, so nothing in the working
// folder can be run by accident) with `args`, its output thrown away, and
// waits for it. Its exit code; none when it could not be started or did not
// exit normally.
std::optional<int> run_quietly(const std::filesystem::path& program,
                               const std::vector<std::string>& args);

}  // namespace tessaly::platform
