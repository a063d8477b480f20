// Line ends and the byte-order mark, for texts written by hand on any
// system: LF and CR LF both end a line; a lone CR does not.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessaly::text {

// `s` without a leading UTF-8 byte-order mark (EF BB BF).
std::string_view strip_bom(std::string_view s);

// `s` with every CR LF made LF; a lone CR stays.
std::string crlf_to_lf(std::string_view s);

// The lines of `s`, without their line ends (LF, or CR LF). A final line end
// closes the last line instead of starting an empty one, so "a\nb\n" and
// "a\nb" both give {"a", "b"} and the empty text gives none.
std::vector<std::string_view> split_lines(std::string_view s);

}  // namespace tessaly::text
