#include "core-lib/src/utils/paths/path_text.h"

#include <cstdlib>
#include <optional>

#include "decisions/src/frontmatter/unicode_text.h"

namespace tessaly::utils::paths {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// Whether the character at `i` is well-formed; moves past it either way.
bool step(std::string_view text, std::size_t& i) {
  const std::size_t start = i;
  const char32_t c = decisions::frontmatter::decode_utf8(text, i);
  // A real U+FFFD takes three bytes; a one-byte step to it marks a bad byte.
  return !(c == kReplacement && i - start == 1);
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (!step(text, i)) return false;
  }
  return true;
}

std::string lossy_utf8(std::string_view text) {
  if (is_valid_utf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    if (step(text, i)) {
      out.append(text.substr(start, i - start));
    } else {
      out += kReplacementUtf8;
    }
  }
  return out;
}

std::optional<std::string> usable_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0' || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

}  // namespace tessaly::utils::paths
