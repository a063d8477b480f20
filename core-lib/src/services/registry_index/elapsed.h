// Elapsed times as the index's log lines show them: a decimal number with
// its unit ("12.5ms", "1.2s", "350µs", "80ns").
#pragma once

#include <chrono>
#include <string>

namespace tessaly::services::registry_index {

std::string format_elapsed(std::chrono::nanoseconds elapsed);

}  // namespace tessaly::services::registry_index
