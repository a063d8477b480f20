// The operating-system side of the engine's orderly end: which signals stand
// for the console control events, the process-wide signal settings, waiting
// for another process to end, and ending this one.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/src/unique_fd.h"

namespace tessaly::platform {

// A signal that stands for a console control event, and the event's name.
struct ConsoleSignal {
  int signal_number;
  std::string_view name;
};

// The console events the engine listens for, in the order their listeners
// are set up: SIGHUP (the terminal went away) → "CTRL_CLOSE", SIGTERM (the
// system or the service manager is stopping) → "CTRL_SHUTDOWN". Linux has no
// signal of its own for a log-off (the session's processes get SIGHUP or
// SIGTERM), so "CTRL_LOGOFF" is never reported here.
const std::vector<ConsoleSignal>& console_close_signals();
// SIGINT (Ctrl+C) → "CTRL_C", set up last, as part of the wait.
ConsoleSignal console_interrupt_signal();

// Writing to a pipe or socket whose reader has gone must fail with EPIPE,
// not end the engine: SIGPIPE is ignored process-wide. Idempotent.
void ignore_broken_pipe();

// An open handle of another process that may only be waited on (a pidfd):
// the process id cannot be reused under it. Move-only; closes with it.
class ProcessHandle {
 public:
  explicit ProcessHandle(UniqueFd fd) : fd_(std::move(fd)) {}
  int fd() const { return fd_.get(); }

 private:
  UniqueFd fd_;
};

// Opens the process `pid` for waiting; none when the id is 0, names no
// process, or the system refuses.
std::optional<ProcessHandle> open_process_for_wait(std::uint32_t pid);

// Blocks the calling thread until the process behind `handle` has ended,
// then closes the handle. Any failure of the wait counts as the process
// having ended. Meant for a thread of the blocking pool.
void wait_for_process_exit(ProcessHandle handle);

// Ends this process at once with `code`: flushes the C streams and leaves
// without running static destructors or atexit handlers, which would tear
// down objects other threads are still using.
[[noreturn]] void exit_process_now(int code);

}  // namespace tessaly::platform
