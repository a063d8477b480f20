#include "platform/src/process.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

namespace tessaly::platform {
namespace {

// The state letter of /proc/<pid>/stat, or '\0' when it cannot be read. The
// command name in parentheses may itself hold spaces and parentheses, so the
// state is found after the last ')'.
char proc_state(int32_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string stat = ss.str();
  auto close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return '\0';
  return stat[close + 2];
}

}  // namespace

bool is_pid_running(int32_t pid) {
  if (pid <= 0) return false;
  if (::kill(static_cast<pid_t>(pid), 0) == 0) {
    // kill() succeeds on a zombie; its work is over, so it is not running.
    char state = proc_state(pid);
    return state != 'Z' && state != 'X';
  }
  // EPERM: the process exists but belongs to someone we may not signal.
  return errno == EPERM;
}

int32_t current_pid() {
  return static_cast<int32_t>(::getpid());
}

}  // namespace tessaly::platform
