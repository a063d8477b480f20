#include "core-lib/src/services/registry_index/file_times.h"

#include <chrono>
#include <system_error>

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

}  // namespace tessaly::services::registry_index
