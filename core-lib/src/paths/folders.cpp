#include "core-lib/src/paths/folders.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "core-lib/src/paths/app_name.h"
#include "core-lib/src/paths/path_text.h"
#include "core/src/log.h"
#include "core/src/quote.h"
#include "platform/src/folders.h"

namespace tessaly::paths {
namespace fs = std::filesystem;
namespace {

auto logger() {
  return log::get("tessaly::paths");
}

// Without any home folder the layout is kept, relative to the working folder.
fs::path local_data_or_relative() {
  auto local = platform::local_app_data_dir();
  if (local && !local->empty()) return *local;
  return fs::path(".local") / "share";
}

// Whether `dir` is a real folder (not a link) of this user with mode 0700,
// after making it so where this user may.
bool ensure_private_dir(const fs::path& dir) {
  try {
    platform::make_private_dir(dir);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

std::optional<std::string> home_dir() {
  if (auto profile = platform::profile_dir()) {
    std::string text = lossy_text(*profile);
    if (!text.empty()) return text;
  }
  return usable_env("HOME");
}

fs::path cache_dir_for(const fs::path& local_data, std::string_view app_name) {
  return local_data / std::string(app_name) / "Cache";
}

fs::path logs_dir_for(const fs::path& local_data, std::string_view app_name) {
  return local_data / std::string(app_name) / "Logs";
}

fs::path cache_dir() {
  return cache_dir_for(local_data_or_relative(), app_name());
}

fs::path logs_dir() {
  return logs_dir_for(local_data_or_relative(), app_name());
}

fs::path private_temp_base(const fs::path& temp) {
  // The user's own fixed name first, so state survives between runs; when
  // someone else holds that name, a fresh random folder for this process.
  fs::path fixed = temp / ("tessaly-" + std::to_string(::geteuid()));
  if (ensure_private_dir(fixed)) return fixed;
  static std::mutex mu;
  static fs::path random;  // guarded by mu
  std::lock_guard lock(mu);
  if (random.empty() || random.parent_path() != temp || !ensure_private_dir(random)) {
    random.clear();
    std::string pattern = (temp / "tessaly-XXXXXX").native();
    if (::mkdtemp(pattern.data()) != nullptr) random = pattern;
  }
  if (random.empty()) {
    logger()->warn("could not make a private state folder under {}: {}", quoted_form(temp),
                   std::strerror(errno));
    return fixed;
  }
  logger()->warn("{} is not this user's own private folder; keeping state in {} for this run",
                 quoted_form(fixed), quoted_form(random));
  return random;
}

fs::path app_state_dir() {
  if (auto local = platform::local_app_data_dir(); local && !local->empty()) {
    return *local / bundle_id();
  }
  std::error_code ec;
  fs::path temp = fs::temp_directory_path(ec);
  if (ec || temp.empty()) temp = "/tmp";
  return private_temp_base(temp) / bundle_id();
}

}  // namespace tessaly::paths
