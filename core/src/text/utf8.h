// UTF-8 at the byte level: decoding one character at a time (forwards and
// backwards), checking, repairing, counting, cutting and encoding. Every text
// of the system is UTF-8; outside bytes (file names, files, environment) may
// not be.
//
// An ill-formed byte (one that does not begin a well-formed sequence:
// overlong forms, surrogates and values past U+10FFFF included) counts as one
// character of one byte everywhere here; the lossy forms show it as U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessaly::text {

// Never a character: what decode_utf8_checked gives for an ill-formed byte.
inline constexpr char32_t kBadByte = 0x110000;
inline constexpr char32_t kReplacementChar = 0xFFFD;

// Whether `c` continues a sequence (10xxxxxx) rather than beginning one.
inline bool is_utf8_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Decodes the character at `i` and moves past it; kBadByte (moving one byte)
// for an ill-formed byte.
char32_t decode_utf8_checked(std::string_view s, std::size_t& i);

// The same, with U+FFFD standing for an ill-formed byte.
inline char32_t decode_utf8(std::string_view s, std::size_t& i) {
  char32_t c = decode_utf8_checked(s, i);
  return c == kBadByte ? kReplacementChar : c;
}

// Decodes the character that ends just before `end` (which must be above 0)
// and moves `end` to its start; kBadByte (moving one byte back) when the byte
// there does not end a well-formed sequence.
char32_t decode_utf8_before_checked(std::string_view s, std::size_t& end);

bool is_valid_utf8(std::string_view s);

// `s` with every ill-formed byte replaced by U+FFFD.
std::string lossy_utf8(std::string_view s);

// The number of characters in `s`.
std::size_t utf8_length(std::string_view s);

// The first `n` characters of `s` (all of it when it is shorter).
std::string_view utf8_prefix(std::string_view s, std::size_t n);

// The longest start of `s` of at most `max_bytes` bytes that is not followed
// by a continuation byte, so no sequence is cut: what may be kept when a text
// must fit a size.
std::string_view utf8_truncate(std::string_view s, std::size_t max_bytes);

// Appends the UTF-8 form of `c` (a scalar value) to `out`.
void append_utf8(std::string& out, char32_t c);

}  // namespace tessaly::text
