// Line-based front-matter helpers: split a note's YAML block from its body
// and read, set and remove single top-level fields, without a YAML parser.
// Pure functions of their arguments; none fails, "none" means no result.
//
// A note has front matter when its first three bytes are "---" (no byte-order
// mark, no blank line before). The opening line's line feed, if it follows
// right away, is dropped; anything else on that line starts the YAML text. The
// block closes at the first following line that is "---" once trailing white
// space is removed; the body is what follows that line.
//
// A key line starts in the first column with a key of letters, digits, "-"
// and "_" followed by a colon. Its value continues on later lines when it
// opens a block scalar ("|", ">-", ...) or a double-quoted text that does not
// close on the line; those lines are never taken for key lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaly::decisions::frontmatter {

struct FrontmatterSplit {
  std::string yaml;  // keeps the line feed of its last line
  std::string body;  // after the closing line and its line feed
};

std::optional<FrontmatterSplit> split_frontmatter(std::string_view text);

// The value of the first key line named `key`, cleaned: trimmed, quotes
// around it removed (inside double quotes YAML's escapes are undone, as by
// yaml_unquote; inside single quotes nothing is). None when absent or empty,
// also when the first such line is empty. Any text but the empty one comes
// back from a value yaml_quote wrote.
std::optional<std::string> frontmatter_field(std::string_view text, std::string_view key);

// The keys of the key lines the walk reaches (those inside another key's
// value are skipped), in order, repeats included. Empty without front matter.
std::vector<std::string> frontmatter_keys(std::string_view text);

// Sets each field in order: the first key line of that key (in the block as
// it was) is replaced by "key: value", else the line is appended. Values go
// in as given: pass free text through yaml_quote. A value that spanned
// several lines (block scalar, open quote, indented or dashed list) is
// replaced whole. The note comes back as "---\n{yaml}\n---\n{body}" with line
// feeds trimmed around the YAML and before the body; the blank lines that end
// a last block scalar kept with "+" ("|+") are its text and stay. None
// without front matter.
std::optional<std::string> set_frontmatter_fields(
    std::string_view text, const std::vector<std::pair<std::string, std::string>>& fields);

// Removes every line that starts with one of `keys` and a colon, with all the
// lines of its value; lines inside another key's value are left alone. The
// note comes back as "---\n{yaml}\n---\n\n{body}". None without front matter.
std::optional<std::string> remove_frontmatter_fields(std::string_view text,
                                                     const std::vector<std::string>& keys);

// The note in the layout remove_frontmatter_fields gives. None without front matter.
std::optional<std::string> normalize_frontmatter_note(std::string_view text);

// A double-quoted YAML scalar on one line for any text: backslash and double
// quote escaped, line feeds as \n, carriage returns as \r, tabs kept.
// Characters a YAML reader refuses raw or takes for line breaks (other control
// characters, U+0085, U+2028, U+2029, U+FEFF) are escaped too, and bytes that
// are not UTF-8 become U+FFFD, so the block always stays readable YAML and
// frontmatter_field and yaml_unquote give back the text.
std::string yaml_quote(std::string_view value);

// Trims the text; a double-quoted one loses its quotes and has YAML's escapes
// undone (\n, \t, \", \\, \xXX, \uXXXX, \N, \L, ...; an unknown one stays
// as written). Anything else, single quotes included, comes back trimmed.
std::string yaml_unquote(std::string_view scalar);

// How a key line's value goes on.
enum class ValueContinuation { Plain, BlockScalar, OpenQuote };

// The key of a key line, or none.
std::optional<std::string_view> frontmatter_line_key(std::string_view line);
ValueContinuation value_continuation(std::string_view key_line);

}  // namespace tessaly::decisions::frontmatter
