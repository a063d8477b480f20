// Where the top-level entries of a YAML block mapping stand in its text, cut
// at line boundaries, and a rewrite of such a text that keeps its layout.
//
// An entry's own lines run from its key line through the last line of its
// value and the indented comment lines right after it (blank lines between
// them included). The lines before the key line that belong to no other
// entry (blank lines, comments) are its leading lines; the lines after the
// last entry are the trailer. A text whose entries cannot all be cut so
// (not a block mapping at column 0, directives, a key line shared or
// preceded by other content, line breaks other than LF and CR LF) has no
// layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::serial {

// How an entry's own lines end, for what may follow them: after a block
// scalar, lines of white space only would be read as part of it (every one
// after a block kept with "+", those deeper than its indentation after any
// other).
enum class YamlBlockEnd : std::uint8_t { None, Block, KeptBlock };

// `lines` fit to follow text that ends as `end`: the lines of white space at
// their start are left out after a kept block and emptied after another block.
std::string yaml_lines_after(YamlBlockEnd end, std::string_view lines);

// What the reader saw of one entry: 0-based lines (the last one not counting
// the empty lines a block scalar that does not keep them ends with) and the
// key's column.
struct YamlEntryLines {
  std::string key;
  std::size_t key_line = 0;
  std::size_t key_column = 0;
  std::size_t last_line = 0;
  YamlBlockEnd block_end = YamlBlockEnd::None;
};

// Byte offsets into the text: [lead_begin, own_begin) leading lines,
// [own_begin, own_end) own lines. `usable` is false when the leading lines
// hold anything but blank and comment lines, or the key line is not cut
// cleanly.
struct YamlEntrySpan {
  std::string key;
  std::size_t lead_begin = 0;
  std::size_t own_begin = 0;
  std::size_t own_end = 0;
  bool usable = false;
  YamlBlockEnd block_end = YamlBlockEnd::None;
};

struct YamlSpans {
  std::vector<YamlEntrySpan> entries;
  std::size_t trailer_begin = 0;  // to the end of the text
  bool trailer_comments_only = true;
};

// Cuts `text` by the entries the reader saw, in order. None when the text's
// line breaks are not all LF or CR LF, or it starts with a byte-order mark.
std::optional<YamlSpans> cut_yaml_entries(std::string_view text,
                                          std::span<const YamlEntryLines> entries);

struct YamlEntryText {
  std::string key;  // as the reader reads it
  std::string_view leading;
  std::string_view own;
  YamlBlockEnd block_end = YamlBlockEnd::None;
};

struct YamlTextLayout {
  std::vector<YamlEntryText> entries;
  std::string_view trailer;
};

// The layout of `text` (views into it); none when the text is not readable
// YAML or has no layout as above.
std::optional<YamlTextLayout> yaml_text_layout(std::string_view text);

// `new_text` laid out as `old_text` was, both block mappings: the entries
// both hold (the n-th entry of a key matching the n-th of the same key) stand
// in the old order with the old leading lines and the new own lines; entries
// only the old text holds leave their leading lines; entries only the new text
// holds follow the new entry before them (or lead, when none is before
// them); the old trailer ends the text. So where the new text repeats an
// entry of the old one byte for byte, that stretch of the text is unchanged.
// Leading lines after a block are fit as yaml_lines_after says. When
// either text has no layout, `new_text` as it is.
std::string keep_yaml_layout(std::string_view old_text, std::string_view new_text);

}  // namespace tessaly::serial
