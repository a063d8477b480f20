#include "core-lib/src/paths/app_name.h"

#include <map>
#include <mutex>
#include <string>

#include "core/src/edition.h"
#include "core/src/text/utf8.h"
#include "platform/src/file_io.h"
#include "platform/src/process.h"

namespace tessaly::paths {
namespace fs = std::filesystem;

std::optional<fs::path> support_folder(const Environment& env) {
  const auto& local = env.local_app_data;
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

std::optional<fs::path> git_program(const Environment& env) {
  // The engine has one PATH; tests may bring others, each probed once.
  static std::mutex mu;
  static std::map<std::string, std::optional<fs::path>, std::less<>> probed;  // guarded by mu
  std::lock_guard lock(mu);
  auto it = probed.find(env.path);
  if (it == probed.end()) it = probed.emplace(env.path, probe_git(env.path)).first;
  return it->second;
}

}  // namespace tessaly::paths
