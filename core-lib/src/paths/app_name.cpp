#include "core-lib/src/paths/app_name.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "core/src/edition.h"
#include "core/src/text/utf8.h"
#include "platform/src/file_io.h"
#include "platform/src/folders.h"
#include "platform/src/process.h"

namespace tessaly::paths {
namespace fs = std::filesystem;
namespace {}  // namespace

std::string env_or(const char* value, std::string_view fallback) {
  if (value != nullptr && *value != '\0' && text::is_valid_utf8(value)) return value;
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
    auto info = platform::file_info(candidate);
    if (info && info->executable) return candidate;
  }
  return std::nullopt;
}

std::optional<fs::path> probe_git(std::string_view path_value) {
  auto git = find_on_path("git", path_value);
  if (!git) return std::nullopt;
  auto code = platform::run_quietly(*git, {"--version"});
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

}  // namespace tessaly::paths
