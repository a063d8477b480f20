// Record notes: notes whose front matter is an open set of keys kept as an
// ordered YAML mapping (period-close run files, bookkeeping line items,
// dismissed question cards, round files) rather than a fixed record.
//
// A record note is written as "---\n{yaml}---\n\n{body}\n". Keys keep the
// order they were read or first set in; keys a writer does not know stay.
//
// All calls block on file work and may run on any thread. Writes of one path
// made through this header are serialised within the process, so a
// read-change-write made with update_record_note never loses another's key.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/src/serial/yaml_value.h"

namespace tessaly::notes {

// The front matter of the note at `path` as a mapping. Never fails: a missing
// or unreadable file, text that is not UTF-8, a note without a block, YAML
// that does not parse or whose top level is not a mapping all give an empty
// mapping. A leading byte-order mark and CRLF line ends are fine.
serial::YamlValue read_frontmatter_record(const std::filesystem::path& path);

// Sets `key` in `mapping` (which must be a mapping): a present key's value is
// replaced where it stands, a new key goes at the end.
void set_frontmatter_key(serial::YamlValue& mapping, std::string_view key, serial::YamlValue value);

// Writes the note: the mapping as block YAML, then the body and one line
// break, through the atomic writer (missing folders are created). Refuses,
// leaving the file as it was, when a note exists at `path` whose front matter
// cannot be read as a mapping (no block, broken YAML, not UTF-8, unreadable),
// so a caller that read it as empty never wipes it; an empty file may be
// written. Throws tessaly::Error: "Failed to create <folder>", "serialize
// frontmatter", "write <path>", or the refusal naming the note and what to do.
void write_note_with_frontmatter(const std::filesystem::path& path,
                                 const serial::YamlValue& mapping, std::string_view body);

// Reads the note's mapping, lets `change` set its keys and return the body to
// write, and writes the note, with no other writer of this path in between
// (within this process). Errors: those of write_note_with_frontmatter, and
// whatever `change` throws (then nothing is written).
void update_record_note(const std::filesystem::path& path,
                        const std::function<std::string(serial::YamlValue&)>& change);

}  // namespace tessaly::notes
