#include "core/src/text/utf8.h"

namespace tessaly::text {

char32_t decode_utf8_checked(std::string_view s, std::size_t& i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) {
    ++i;
    return c;
  }
  std::size_t width = c >= 0xC2 && c <= 0xDF   ? 2
                      : c >= 0xE0 && c <= 0xEF ? 3
                      : c >= 0xF0 && c <= 0xF4 ? 4
                                               : 0;
  if (width == 0 || i + width > s.size()) {
    ++i;
    return kBadByte;
  }
  char32_t cp = c & (width == 2 ? 0x1F : width == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < width; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) {
      ++i;
      return kBadByte;
    }
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  if ((width == 3 && cp < 0x800) || (width == 4 && cp < 0x10000) || cp > 0x10FFFF ||
      (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kBadByte;
  }
  i += width;
  return cp;
}

char32_t decode_utf8_before_checked(std::string_view s, std::size_t& end) {
  // A sequence is at most four bytes: step back over up to three
  // continuation bytes to its lead, then decode forwards.
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && is_utf8_continuation(s[start])) --start;
  std::size_t i = start;
  const char32_t c = decode_utf8_checked(s, i);
  if (i != end) {
    --end;
    return kBadByte;
  }
  end = start;
  return c;
}

bool is_valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (decode_utf8_checked(s, i) == kBadByte) return false;
  }
  return true;
}

std::string lossy_utf8(std::string_view s) {
  if (is_valid_utf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t start = i;
    if (decode_utf8_checked(s, i) == kBadByte) {
      append_utf8(out, kReplacementChar);
    } else {
      out.append(s.substr(start, i - start));
    }
  }
  return out;
}

std::size_t utf8_length(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++n) decode_utf8_checked(s, i);
  return n;
}

std::string_view utf8_prefix(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < n && i < s.size(); ++k) decode_utf8_checked(s, i);
  return s.substr(0, i);
}

std::string_view utf8_truncate(std::string_view s, std::size_t max_bytes) {
  if (s.size() <= max_bytes) return s;
  std::size_t keep = max_bytes;
  while (keep > 0 && is_utf8_continuation(s[keep])) --keep;
  return s.substr(0, keep);
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace tessaly::text
