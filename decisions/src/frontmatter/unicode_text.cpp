#include "decisions/src/frontmatter/unicode_text.h"

#include <re2/re2.h>

#include "core/src/text/utf8.h"
#include "core/src/text/white_space.h"

namespace tessaly::decisions::frontmatter {
namespace {

using text::kBadByte;

char32_t decode(std::string_view s, std::size_t& i) {
  return text::decode_utf8_checked(s, i);
}

}  // namespace

char32_t decode_utf8(std::string_view s, std::size_t& i) {
  return text::decode_utf8(s, i);
}

bool is_unicode_space(char32_t c) {
  return text::is_unicode_space(c);
}

bool is_unicode_alnum(char32_t c) {
  if (c < 0x80) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  }
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  // Letters, numbers and the spacing and non-spacing marks of scripts whose
  // vowels are written as marks; compiled once, shared read-only.
  static const RE2 alnum(R"(^[\pL\pN\p{Mn}\p{Mc}]$)");
  char buf[4];
  std::size_t n;
  if (c < 0x800) {
    buf[0] = static_cast<char>(0xC0 | (c >> 6));
    buf[1] = static_cast<char>(0x80 | (c & 0x3F));
    n = 2;
  } else if (c < 0x10000) {
    buf[0] = static_cast<char>(0xE0 | (c >> 12));
    buf[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    buf[2] = static_cast<char>(0x80 | (c & 0x3F));
    n = 3;
  } else {
    buf[0] = static_cast<char>(0xF0 | (c >> 18));
    buf[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    buf[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    buf[3] = static_cast<char>(0x80 | (c & 0x3F));
    n = 4;
  }
  return RE2::PartialMatch(std::string_view(buf, n), alnum);
}

std::string_view trim_unicode_start(std::string_view s) {
  return text::trim_start(s);
}

std::string_view trim_unicode_end(std::string_view s) {
  return text::trim_end(s);
}

std::string_view trim_unicode(std::string_view s) {
  return text::trim(s);
}

bool starts_with_unicode_space(std::string_view s) {
  if (s.empty()) return false;
  std::size_t i = 0;
  char32_t c = decode(s, i);
  return c != kBadByte && is_unicode_space(c);
}

bool is_unicode_blank(std::string_view s) {
  return trim_unicode_start(s).empty();
}

}  // namespace tessaly::decisions::frontmatter
