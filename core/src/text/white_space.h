// Unicode white space: the characters with the White_Space property, and
// trimming them from the ends of a UTF-8 text.
#pragma once

#include <string_view>

namespace tessaly::text {

// Whether `c` has the Unicode White_Space property: the ASCII blanks and
// controls tab to carriage return, U+0085, no-break space U+00A0, U+1680,
// the spaces U+2000 to U+200A, line and paragraph separators U+2028 and
// U+2029, U+202F, U+205F and the ideographic space U+3000.
bool is_white_space(char32_t c);

// `s` without the white space at either end. A byte-order mark (U+FEFF, the
// zero-width no-break space) also counts there, since texts pasted from
// other programs carry it. Bytes that are not well-formed UTF-8 are kept.
std::string_view trim_white_space(std::string_view s);

}  // namespace tessaly::text
