// UTF-8 at the byte level: decoding one character at a time, checking,
// repairing and encoding. Every text of the system is UTF-8; outside bytes
// (file names, files, environment) may not be.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessaly::text {

// Never a character: what decode_utf8_checked gives for an ill-formed byte.
inline constexpr char32_t kBadByte = 0x110000;
inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the character at `i` and moves past it; kBadByte (moving one byte)
// for a byte that does not begin a well-formed sequence (overlong forms,
// surrogates and values past U+10FFFF included).
char32_t decode_utf8_checked(std::string_view s, std::size_t& i);

// The same, with U+FFFD standing for an ill-formed byte.
inline char32_t decode_utf8(std::string_view s, std::size_t& i) {
  char32_t c = decode_utf8_checked(s, i);
  return c == kBadByte ? kReplacementChar : c;
}

bool is_valid_utf8(std::string_view s);

// `s` with every ill-formed byte replaced by U+FFFD.
std::string lossy_utf8(std::string_view s);

// Appends the UTF-8 form of `c` (a scalar value) to `out`.
void append_utf8(std::string& out, char32_t c);

}  // namespace tessaly::text
