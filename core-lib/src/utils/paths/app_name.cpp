#include "core-lib/src/utils/paths/app_name.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "core-lib/src/utils/paths/path_text.h"
#include "core/src/edition.h"
#include "platform/src/folders.h"

extern char** environ;

namespace tessaly::utils::paths {
namespace fs = std::filesystem;
namespace {

// Runs `program --version` with its output thrown away; its exit code, or
// none when it could not be started or did not exit normally.
std::optional<int> run_version_query(const fs::path& program) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return std::nullopt;
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string path = program.native();
  std::string flag = "--version";
  char* argv[] = {path.data(), flag.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn, not posix_spawnp: the program is already an absolute path,
  // so no search can wander into the working folder.
  int rc = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::nullopt;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (!WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

}  // namespace

std::string env_or(const char* value, std::string_view fallback) {
  if (value != nullptr && *value != '\0' && is_valid_utf8(value)) return value;
  return std::string(fallback);
}

const std::string& app_name() {
  static const std::string name =
      env_or(std::getenv("TESSALY_APP_NAME"), edition::current().display_name);
  return name;
}

const std::string& bundle_id() {
  static const std::string id =
      env_or(std::getenv("TESSALY_BUNDLE_ID"), edition::current().bundle_id);
  return id;
}

std::optional<fs::path> support_folder() {
  auto local = platform::local_app_data_dir();
  if (!local || local->empty()) return std::nullopt;
  return *local / std::string(edition::current().display_name);
}

std::optional<fs::path> find_on_path(std::string_view name, std::string_view path_value) {
  std::size_t start = 0;
  while (start <= path_value.size()) {
    std::size_t end = path_value.find(':', start);
    if (end == std::string_view::npos) end = path_value.size();
    fs::path dir(path_value.substr(start, end - start));
    start = end + 1;
    if (!dir.is_absolute()) continue;
    fs::path candidate = dir / name;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

std::optional<fs::path> probe_git(std::string_view path_value) {
  auto git = find_on_path("git", path_value);
  if (!git) return std::nullopt;
  auto code = run_version_query(*git);
  if (!code || *code != 0) return std::nullopt;
  return git;
}

std::optional<fs::path> git_program() {
  static const std::optional<fs::path> git = [] {
    const char* path = std::getenv("PATH");
    return probe_git(path ? path : "");
  }();
  return git;
}

std::string drain_pipe(int fd) {
  std::string out;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

}  // namespace tessaly::utils::paths
