// Where the index's bulk operations report how far they are.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace tessaly::services::registry_index {

// Takes a whole percentage (0 to 100) and a short sentence. The full rebuild
// calls it from its parse workers too, so it must accept calls from any
// thread at once.
using ProgressSink = std::function<void(std::uint32_t percent, std::string_view message)>;

}  // namespace tessaly::services::registry_index
