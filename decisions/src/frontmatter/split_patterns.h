// The two patterns that find a note's front matter, matched by hand in one
// linear pass (transcripts make front matter hundreds of KB long) with
// exactly the meaning of their regular-expression texts below: leftmost
// match, lazy front matter, "^" only at the start of the text.
//
// - The opening line is "---", spaces and tabs, an optional CR and a LF;
//   nothing else, and nothing before it (remove a byte-order mark first: text::strip_bom).
// - The front matter is the shortest text followed by a line break (LF or
//   CR LF) and "---"; that line break belongs to neither part, so the front
//   matter never ends with the CR of a CR LF note, nor with the LF before the
//   closing line (read it as YAML with a LF appended).
// - Record pattern: the closing "---" only has to start a line ("----" and
//   "--- x" close it too), and may end the text.
// - Note pattern: the closing line is "---", spaces and tabs, an optional CR
//   and a LF; the body is everything after it, untouched.
// - A CR alone is no line break; "---" right after the opening line closes
//   nothing (an empty block needs one empty line).
#pragma once

#include <optional>
#include <string_view>

namespace tessaly::decisions::frontmatter {

inline constexpr std::string_view kFrontmatterPattern = R"(^---[ \t]*\r?\n([\s\S]*?)\r?\n---)";
inline constexpr std::string_view kFrontmatterBodyPattern =
    R"(^---[ \t]*\r?\n([\s\S]*?)\r?\n---[ \t]*\r?\n([\s\S]*))";

// Group 1 of the record pattern: the front matter, a view into `text`.
std::optional<std::string_view> match_frontmatter(std::string_view text);

struct FrontmatterAndBody {
  std::string_view frontmatter;
  std::string_view body;
};

// Groups 1 and 2 of the note pattern, views into `text`.
std::optional<FrontmatterAndBody> match_frontmatter_body(std::string_view text);

}  // namespace tessaly::decisions::frontmatter
