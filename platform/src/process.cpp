#include "platform/src/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/src/unique_fd.h"

extern char** environ;

namespace tessaly::platform {
namespace {

// The state letter of /proc/<pid>/stat, or '\0' when it cannot be read. The
// command name in parentheses may itself hold spaces and parentheses, so the
// state is found after the last ')'.
std::string read_proc_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The fields of /proc/<pid>/stat after the command name, from the state on
// (field 3 of proc(5) is element 0).
std::vector<std::string_view> stat_fields(std::string_view stat) {
  std::vector<std::string_view> out;
  auto close = stat.rfind(')');
  if (close == std::string_view::npos) return out;
  stat.remove_prefix(close + 1);
  while (!stat.empty()) {
    auto start = stat.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    stat.remove_prefix(start);
    auto end = stat.find(' ');
    out.push_back(stat.substr(0, end));
    stat.remove_prefix(end == std::string_view::npos ? stat.size() : end);
  }
  return out;
}

char proc_state(int32_t pid) {
  const std::string stat = read_proc_file("/proc/" + std::to_string(pid) + "/stat");
  auto fields = stat_fields(stat);
  return fields.empty() || fields[0].empty() ? '\0' : fields[0][0];
}

std::optional<std::filesystem::path> read_link(const std::filesystem::path& link) {
  std::error_code ec;
  auto target = std::filesystem::read_symlink(link, ec);
  if (ec) return std::nullopt;
  return target;
}

// Seconds since boot from /proc/uptime.
std::optional<double> uptime_seconds() {
  const std::string text = read_proc_file("/proc/uptime");
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc()) return std::nullopt;
  return value;
}

std::optional<uint64_t> run_seconds_of(const std::vector<std::string_view>& fields,
                                       std::optional<double> uptime) {
  // starttime is field 22 of proc(5): element 19 here, in clock ticks since boot.
  if (fields.size() <= 19 || !uptime) return std::nullopt;
  uint64_t ticks = 0;
  auto f = fields[19];
  if (std::from_chars(f.data(), f.data() + f.size(), ticks).ec != std::errc()) return std::nullopt;
  const long per_second = ::sysconf(_SC_CLK_TCK);
  if (per_second <= 0) return std::nullopt;
  const double started = static_cast<double>(ticks) / static_cast<double>(per_second);
  return *uptime > started ? static_cast<uint64_t>(*uptime - started) : 0;
}

// The executable of the process in `dir`; a program removed or replaced
// since the start (an update) is shown with a mark, dropped here: the
// process still runs the program of that path.
std::optional<std::filesystem::path> executable_of(const std::string& dir) {
  auto exe = read_link(dir + "/exe");
  constexpr std::string_view deleted = " (deleted)";
  if (exe && exe->native().ends_with(deleted)) {
    auto text = exe->native();
    exe = text.substr(0, text.size() - deleted.size());
  }
  return exe;
}

// The entry of `pid`; none when it has ended (or is a zombie), or when
// `executable` is given and the process runs another program (checked
// first, so that a look for one program reads little of the others).
std::optional<ProcessEntry> read_process(int32_t pid, std::optional<double> uptime,
                                         const std::optional<std::filesystem::path>& executable) {
  const std::string dir = "/proc/" + std::to_string(pid);
  ProcessEntry e;
  e.pid = pid;
  e.executable = executable_of(dir);
  if (executable && (!e.executable || e.executable->lexically_normal() != *executable)) {
    return std::nullopt;
  }
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return std::nullopt;
  const std::string stat = read_proc_file(dir + "/stat");
  const auto fields = stat_fields(stat);
  if (fields.empty() || fields[0] == "Z" || fields[0] == "X") return std::nullopt;
  e.user_id = static_cast<uint32_t>(st.st_uid);
  e.working_dir = read_link(dir + "/cwd");
  const std::string cmdline = read_proc_file(dir + "/cmdline");
  std::string_view rest(cmdline);
  while (!rest.empty()) {
    auto end = rest.find('\0');
    e.args.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  e.run_seconds = run_seconds_of(fields, uptime);
  return e;
}

bool send_signal(int32_t pid, int signal) {
  return pid > 0 && ::kill(static_cast<pid_t>(pid), signal) == 0;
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

std::vector<ProcessEntry> list_processes(const std::optional<std::filesystem::path>& executable) {
  std::optional<std::filesystem::path> wanted;
  if (executable) wanted = executable->lexically_normal();
  std::vector<ProcessEntry> out;
  std::error_code ec;
  std::filesystem::directory_iterator it("/proc", ec);
  if (ec) return out;
  const auto uptime = uptime_seconds();
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    int32_t pid = 0;
    auto [end, perr] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (perr != std::errc() || end != name.data() + name.size() || pid <= 0) continue;
    if (auto e = read_process(pid, uptime, wanted)) out.push_back(std::move(*e));
  }
  return out;
}

std::optional<std::filesystem::path> current_executable() {
  return read_link("/proc/self/exe");
}

bool request_process_stop(int32_t pid) {
  return send_signal(pid, SIGTERM);
}

bool kill_process(int32_t pid) {
  return send_signal(pid, SIGKILL);
}

int32_t current_pid() {
  return static_cast<int32_t>(::getpid());
}

uint32_t current_user_id() {
  return static_cast<uint32_t>(::geteuid());
}

std::string drain_pipe(int fd) {
  UniqueFd owned(fd);
  std::string out;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(owned.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

std::optional<int> run_quietly(const std::filesystem::path& program,
                               const std::vector<std::string>& args) {
  if (!program.is_absolute()) return std::nullopt;
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return std::nullopt;
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> words;
  words.push_back(program.native());
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::nullopt;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (!WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

}  // namespace tessaly::platform
