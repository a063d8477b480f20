#include "core/src/text/white_space.h"

#include "core/src/text/utf8.h"

namespace tessaly::text {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_white_space_start(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t next = i;
    if (!is_white_space(decode_utf8_checked(s, next))) break;
    i = next;
  }
  return s.substr(i);
}

std::string_view trim_white_space_end(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0) {
    std::size_t before = end;
    if (!is_white_space(decode_utf8_before_checked(s, before))) break;
    end = before;
  }
  return s.substr(0, end);
}

std::string_view trim_white_space(std::string_view s) {
  return trim_white_space_end(trim_white_space_start(s));
}

bool starts_with_white_space(std::string_view s) {
  std::size_t i = 0;
  return !s.empty() && is_white_space(decode_utf8_checked(s, i));
}

bool is_blank(std::string_view s) {
  return trim_white_space_start(s).empty();
}

std::string join_words(std::string_view s) {
  std::string out;
  bool gap = false;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t start = i;
    if (is_white_space(decode_utf8_checked(s, i))) {
      gap = !out.empty();
      continue;
    }
    if (gap) out += ' ';
    gap = false;
    out.append(s, start, i - start);
  }
  return out;
}

}  // namespace tessaly::text
