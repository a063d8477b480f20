// The layout of an asset note: a YAML block holding the asset record between
// "---" lines, then a free Markdown body. Finding the block, reading it into
// the record or into a YAML mapping, and writing a note back from a record.
//
// A note written here is "---\n{yaml}---\n\n{body}\n", or "---\n{yaml}---\n"
// when the body is blank. All functions are stateless and safe on any thread;
// failures throw tessaly::Error with the messages below.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/src/models/asset/asset_frontmatter.h"
#include "core/src/serial/yaml.h"

namespace tessaly::notes {

struct NoteParts {
  std::string yaml;  // between the opening line and the closing line's line break
  std::string body;  // everything after the closing line, untouched
};

// The record of a note. A leading byte-order mark is skipped; the block ends at
// the first line that begins with "---". Errors: "No frontmatter found in
// markdown"; "Failed to parse YAML frontmatter" over the YAML reader's error.
models::asset::AssetFrontmatter parse_asset_frontmatter(std::string_view text);

// The block and the body, split where the closing line is "---" alone (spaces
// and tabs aside) and ends with a line break. Error: "No frontmatter found in
// markdown".
NoteParts extract_frontmatter(std::string_view text);

// A whole note from a record and a body (trimmed of Unicode white space).
std::string render_frontmatter_note(const models::asset::AssetFrontmatter& record,
                                    std::string_view body);

// `text` with its block replaced by the record's; the body is trimmed as by
// render_frontmatter_note. Keys of the old block that the record does not
// hold are kept (see rewrite_frontmatter_in_place), and the block keeps its
// layout (serial::keep_yaml_layout): its order, comments and blank lines stay
// and only the record's own entries are written anew, so a rewrite shows no
// difference outside them. Error: "No frontmatter found in markdown".
std::string replace_note_frontmatter(std::string_view text,
                                     const models::asset::AssetFrontmatter& record);

// The same for a note of another record (such as a rollup note), whose YAML
// text its own table writes; only what the record holds is written, laid out
// as the old block was.
std::string replace_note_yaml(std::string_view text, std::string_view yaml);
template <serial::SerialRecord R>
std::string replace_note_frontmatter(std::string_view text, const R& record) {
  return replace_note_yaml(text, serial::write_yaml(record));
}

// Rewrites the block of the note file at `path` from `record`, keeping every
// byte after the three dashes of the closing line. Keys of the old block that
// the record does not hold are carried over from the file as it is now, in
// the person's own lines, so a key a person added or edited since the record
// was read survives byte for byte; the block keeps its layout as above. The file is replaced
// atomically (unique temporary beside it). Errors: "Invalid markdown format"
// when the block cannot be found (nothing is written); read and write errors.
void rewrite_frontmatter_in_place(const std::filesystem::path& path,
                                  const models::asset::AssetFrontmatter& record);

// The note's transcript repaired for older notes: coordinates 0, 0 become
// absent with `no_location` set, and a missing `transcription` is taken from
// the body's "## Transcription" (or older "## Audio Transcription") section.
// Errors: those of parse_asset_frontmatter.
models::asset::AssetFrontmatter read_note_transcription(std::string_view text);

// The text of the first transcript section of `body` that holds more than a
// placeholder, trimmed; none when there is no such section.
std::optional<std::string> transcript_section(std::string_view body);

struct FrontmatterValue {
  serial::YamlValue mapping;  // entries in the order of the file
  std::string body;
};

// The block as a plain YAML mapping, and the body. Never fails: without a
// block, the mapping is empty and the body is the whole text; a block that is
// not a YAML mapping gives an empty mapping and the body.
FrontmatterValue read_frontmatter_value(std::string_view text);

// The value of `key` when it is a YAML string whose trimmed text is not
// empty, trimmed; none for numbers, booleans, nulls, lists and mappings.
std::optional<std::string> frontmatter_string_field(const serial::YamlValue& mapping,
                                                    std::string_view key);

// Reads a whole file as text. Throws tessaly::Error naming the path.
std::string read_note_file(const std::filesystem::path& path);

}  // namespace tessaly::notes
