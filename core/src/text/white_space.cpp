#include "core/src/text/white_space.h"

#include "core/src/text/utf8.h"

namespace tessaly::text {
namespace {

bool trims(char32_t c) {
  return c == 0xFEFF || is_white_space(c);
}

// Where the last character of `s` starts, when it is well-formed.
std::size_t last_start(std::string_view s) {
  std::size_t start = s.size() - 1;
  while (start > 0 && s.size() - start < 4 &&
         (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) {
    --start;
  }
  return start;
}

}  // namespace

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_white_space(std::string_view s) {
  while (!s.empty()) {
    std::size_t next = 0;
    char32_t c = decode_utf8_checked(s, next);
    if (c == kBadByte || !trims(c)) break;
    s.remove_prefix(next);
  }
  while (!s.empty()) {
    std::size_t start = last_start(s);
    std::size_t end = start;
    char32_t c = decode_utf8_checked(s, end);
    if (c == kBadByte || end != s.size() || !trims(c)) break;
    s.remove_suffix(s.size() - start);
  }
  return s;
}

}  // namespace tessaly::text
