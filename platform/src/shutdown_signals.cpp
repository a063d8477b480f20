#include "platform/src/shutdown_signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace tessaly::platform {

const std::vector<ConsoleSignal>& console_close_signals() {
  static const std::vector<ConsoleSignal> signals = {
      {SIGHUP, "CTRL_CLOSE"},
      {SIGTERM, "CTRL_SHUTDOWN"},
  };
  return signals;
}

ConsoleSignal console_interrupt_signal() {
  return {SIGINT, "CTRL_C"};
}

void ignore_broken_pipe() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGPIPE, &action, nullptr);
}

std::optional<ProcessHandle> open_process_for_wait(std::uint32_t pid) {
  if (pid == 0 || pid > static_cast<std::uint32_t>(INT32_MAX)) return std::nullopt;
  // The descriptor is close-on-exec, so children do not inherit it. (The
  // system call directly: glibc 2.36's <sys/pidfd.h> declares pidfd_open
  // without C linkage, so C++ cannot link against it.)
  const long fd = ::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0u);
  if (fd < 0) return std::nullopt;
  return ProcessHandle(UniqueFd(static_cast<int>(fd)));
}

void wait_for_process_exit(ProcessHandle handle) {
  // A pidfd becomes readable when its process has ended.
  pollfd p{handle.fd(), POLLIN, 0};
  while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
}

void exit_process_now(int code) {
  std::fflush(nullptr);
  ::_exit(code);
}

}  // namespace tessaly::platform
