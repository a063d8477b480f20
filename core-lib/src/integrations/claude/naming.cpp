#include "core-lib/src/integrations/claude/naming.h"

#include <cstdint>
#include <cstdio>

namespace tessaly::integrations::claude {

std::string vault_tag(std::string_view path) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char byte : path) {
    hash ^= byte;
    hash *= 0x100000001b3ull;
  }
  const auto folded = static_cast<std::uint32_t>((hash >> 32) ^ (hash & 0xffffffffull));
  char text[10];
  std::snprintf(text, sizeof text, "v%08x", folded);
  return text;
}

}  // namespace tessaly::integrations::claude
