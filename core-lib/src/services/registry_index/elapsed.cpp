#include "core-lib/src/services/registry_index/elapsed.h"

#include <fmt/format.h>

namespace tessaly::services::registry_index {

std::string format_elapsed(std::chrono::nanoseconds elapsed) {
  const auto ns = static_cast<double>(elapsed.count());
  if (ns >= 1e9) return fmt::format("{}s", ns / 1e9);
  if (ns >= 1e6) return fmt::format("{}ms", ns / 1e6);
  if (ns >= 1e3) return fmt::format("{}µs", ns / 1e3);
  return fmt::format("{}ns", elapsed.count());
}

}  // namespace tessaly::services::registry_index
