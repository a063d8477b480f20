#include "core-lib/src/paths/path_text.h"

#include <cstdlib>
#include <optional>

#include "core/src/text/utf8.h"

namespace tessaly::paths {
std::optional<std::string> usable_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0' || !text::is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

}  // namespace tessaly::paths
