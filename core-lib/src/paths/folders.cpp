#include "core-lib/src/paths/folders.h"

#include <mutex>

#include "core/src/log.h"
#include "core/src/quote.h"
#include "platform/src/folders.h"
#include "platform/src/process.h"

namespace tessaly::paths {
namespace fs = std::filesystem;
namespace {

auto logger() {
  return log::get("tessaly::paths");
}

// Without any home folder the layout is kept, relative to the working folder.
fs::path local_data_or_relative(const Environment& env) {
  if (env.local_app_data && !env.local_app_data->empty()) return *env.local_app_data;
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

fs::path cache_dir_for(const fs::path& local_data, std::string_view app_name) {
  return local_data / std::string(app_name) / "Cache";
}

fs::path logs_dir_for(const fs::path& local_data, std::string_view app_name) {
  return local_data / std::string(app_name) / "Logs";
}

fs::path cache_dir(const Environment& env) {
  return cache_dir_for(local_data_or_relative(env), env.app_name);
}

fs::path logs_dir(const Environment& env) {
  return logs_dir_for(local_data_or_relative(env), env.app_name);
}

fs::path private_temp_base(const fs::path& temp) {
  // The user's own fixed name first, so state survives between runs; when
  // someone else holds that name, a fresh random folder for this process.
  fs::path fixed = temp / ("tessaly-" + std::to_string(platform::current_user_id()));
  if (ensure_private_dir(fixed)) return fixed;
  static std::mutex mu;
  static fs::path random;  // guarded by mu
  std::lock_guard lock(mu);
  if (random.empty() || random.parent_path() != temp || !ensure_private_dir(random)) {
    random.clear();
    try {
      random = platform::make_unique_private_dir(temp, "tessaly-");
    } catch (const std::exception& e) {
      logger()->warn("could not make a private state folder under {}: {}", quoted_form(temp),
                     e.what());
      return fixed;
    }
  }
  logger()->warn("{} is not this user's own private folder; keeping state in {} for this run",
                 quoted_form(fixed), quoted_form(random));
  return random;
}

fs::path app_state_dir(const Environment& env) {
  if (env.local_app_data && !env.local_app_data->empty()) {
    return *env.local_app_data / env.bundle_id;
  }
  return private_temp_base(env.temp_dir) / env.bundle_id;
}

}  // namespace tessaly::paths
