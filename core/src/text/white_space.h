// Unicode white space: the characters with the White_Space property (tabs,
// line ends, the spaces of every script, U+0085, U+2028, U+2029; not U+200B
// ZERO WIDTH SPACE nor U+FEFF, which are format characters), and trimming by
// them. Bytes that are not well-formed UTF-8 are never white space.
#pragma once

#include <string>
#include <string_view>

namespace tessaly::text {

bool is_white_space(char32_t c);

// `s` without the white space at its start, at its end, or both.
std::string_view trim_white_space_start(std::string_view s);
std::string_view trim_white_space_end(std::string_view s);
std::string_view trim_white_space(std::string_view s);

// Whether `s` starts with a white-space character; whether it holds nothing
// else (true for the empty text).
bool starts_with_white_space(std::string_view s);
bool is_blank(std::string_view s);

// The words of `s` (split at white space) joined by single spaces: runs of
// white space become one space, and none is left at either end.
std::string join_words(std::string_view s);

}  // namespace tessaly::text
