#include "core-lib/src/services/registry_index/file_times.h"

#include <chrono>
#include <system_error>

#include "core/src/text/utf8.h"

namespace tessaly::services::registry_index {

std::optional<std::int64_t> file_mtime_seconds(const std::filesystem::path& file) {
  std::error_code ec;
  const auto written = std::filesystem::last_write_time(file, ec);
  if (ec) return std::nullopt;
  const auto sys = std::chrono::file_clock::to_sys(written);
  const auto secs =
      std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
  if (secs < 0) return std::nullopt;
  return secs;
}

bool names_entry_lossily(const std::string& stored) {
  if (stored.find("\xEF\xBF\xBD") == std::string::npos) return false;  // U+FFFD
  namespace fs = std::filesystem;
  std::error_code ec;
  for (fs::directory_iterator it(fs::path(stored).parent_path(), ec);
       !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (text::lossy_utf8(it->path().string()) == stored) return true;
  }
  return false;
}

}  // namespace tessaly::services::registry_index
