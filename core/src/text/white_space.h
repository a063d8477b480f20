// Unicode white space: the characters with the White_Space property, and
// trimming them from either end of a UTF-8 text. Bytes that are not
// well-formed UTF-8 are never white space, so trimming stops at them.
#pragma once

#include <string_view>

namespace tessaly::text {

// U+0009-U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028,
// U+2029, U+202F, U+205F and U+3000. Not the zero-width space (U+200B) nor
// the byte-order mark (U+FEFF), which Unicode does not count as white space.
bool is_unicode_space(char32_t c);

// `s` without the white space at its start, its end, or both. The result is
// a view into `s`.
std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);
std::string_view trim(std::string_view s);

}  // namespace tessaly::text
