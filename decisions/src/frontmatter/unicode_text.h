// The few Unicode facts the line-based front-matter helpers need: white space
// (the White_Space property) and the letters and digits a key may hold.
// Bytes that are not well-formed UTF-8 count as neither.
#pragma once

#include <string_view>

namespace tessaly::decisions::frontmatter {

bool is_unicode_space(char32_t c);

// Letters, digits and the marks that belong to letters, in any script.
bool is_unicode_alnum(char32_t c);

std::string_view trim_unicode_start(std::string_view s);
std::string_view trim_unicode_end(std::string_view s);
std::string_view trim_unicode(std::string_view s);

// Whether `s` starts with a white-space character; whether it holds nothing else.
bool starts_with_unicode_space(std::string_view s);
bool is_unicode_blank(std::string_view s);

// Decodes the character at `i` and moves past it; U+FFFD (moving one byte)
// for a byte that does not begin a well-formed sequence.
char32_t decode_utf8(std::string_view s, std::size_t& i);

}  // namespace tessaly::decisions::frontmatter
