#include "core/src/text/white_space.h"

#include "core/src/text/utf8.h"

namespace tessaly::text {
namespace {

// Decodes the character that ends just before `end` and moves `end` to its
// start; kBadByte (moving one byte) when the bytes there do not end a
// well-formed sequence.
char32_t decode_back(std::string_view s, std::size_t& end) {
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) {
    --start;
  }
  std::size_t i = start;
  char32_t c = decode_utf8_checked(s, i);
  if (i != end) {
    --end;
    return kBadByte;
  }
  end = start;
  return c;
}

}  // namespace

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_start(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t next = i;
    char32_t c = decode_utf8_checked(s, next);
    if (c == kBadByte || !is_unicode_space(c)) break;
    i = next;
  }
  return s.substr(i);
}

std::string_view trim_end(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0) {
    std::size_t before = end;
    char32_t c = decode_back(s, before);
    if (c == kBadByte || !is_unicode_space(c)) break;
    end = before;
  }
  return s.substr(0, end);
}

std::string_view trim(std::string_view s) {
  return trim_end(trim_start(s));
}

}  // namespace tessaly::text
