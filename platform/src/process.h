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

// The user this process acts as (the effective user id).
uint32_t current_user_id();

// One process as /proc shows it at the moment of the look. What cannot be
// read (another user's process, one that ended meanwhile) is left empty.
struct ProcessEntry {
  int32_t pid = 0;
  uint32_t user_id = 0;                              // the user it acts as
  std::optional<std::filesystem::path> executable;   // none when unreadable
  std::vector<std::string> args;                     // its command line, program first
  std::optional<std::filesystem::path> working_dir;  // none when unreadable
  std::optional<uint64_t> run_seconds;               // how long it has run, whole seconds
};

// Every process of the machine that has not ended (zombies are left out),
// in no particular order; with `executable`, only those running that
// program (paths compared component by component). A process that ends
// during the look is skipped. Never fails: empty when /proc cannot be
// listed.
std::vector<ProcessEntry> list_processes(
    const std::optional<std::filesystem::path>& executable = std::nullopt);

// The path of this process's executable; none when it cannot be read.
std::optional<std::filesystem::path> current_executable();

// Asks `pid` to end (SIGTERM) / ends it at once (SIGKILL). False when the
// signal could not be sent (no such process, not allowed, pid <= 0).
bool request_process_stop(int32_t pid);
bool kill_process(int32_t pid);

// Runs `program` (an absolute path: no search, so nothing in the working
// folder can be run by accident) with `args`, its output thrown away, and
// waits for it. Its exit code; none when it could not be started or did not
// exit normally.
std::optional<int> run_quietly(const std::filesystem::path& program,
                               const std::vector<std::string>& args);

// Reads a child's output pipe to its end and closes it; takes ownership of
// `fd`. A failing read ends the reading and keeps what came before. Meant to
// run on a thread of its own while the runner waits for the child, so a
// child that writes more than a pipe holds never blocks.
std::string drain_pipe(int fd);

}  // namespace tessaly::platform
