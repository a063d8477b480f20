#include "decisions/src/frontmatter/unicode_text.h"

#include <re2/re2.h>

#include "core/src/text/utf8.h"

namespace tessaly::decisions::frontmatter {
namespace {

using text::kBadByte;

char32_t decode(std::string_view s, std::size_t& i) {
  return text::decode_utf8_checked(s, i);
}

// Decodes the character that ends just before `end`; kBadByte when the byte
// there does not end a well-formed sequence.
char32_t decode_back(std::string_view s, std::size_t& end) {
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) {
    --start;
  }
  std::size_t i = start;
  char32_t cp = decode(s, i);
  if (i != end) {
    --end;
    return kBadByte;
  }
  end = start;
  return cp;
}

}  // namespace

char32_t decode_utf8(std::string_view s, std::size_t& i) {
  return text::decode_utf8(s, i);
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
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
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t next = i;
    char32_t c = decode(s, next);
    if (c == kBadByte || !is_unicode_space(c)) break;
    i = next;
  }
  return s.substr(i);
}

std::string_view trim_unicode_end(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0) {
    std::size_t before = end;
    char32_t c = decode_back(s, before);
    if (c == kBadByte || !is_unicode_space(c)) break;
    end = before;
  }
  return s.substr(0, end);
}

std::string_view trim_unicode(std::string_view s) {
  return trim_unicode_end(trim_unicode_start(s));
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
