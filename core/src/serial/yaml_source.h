// YAML text as a Source: libyaml's event parser builds a small node tree, and
// our own YAML 1.2 core-schema resolver gives each plain scalar its kind.
//
// - One document per text; no document at all, or a second one, fails.
// - Only plain scalars are resolved; a quoted or block scalar is always text.
//   Null: "~", null, Null, NULL and the empty value; booleans in three
//   casings; integers (decimal, 0x, 0o, 0b, with a sign); floats (.inf, .nan).
//   Text members and enum names take any scalar's text as written ("007").
// - Aliases are followed by reference; an alias may only name a node that is
//   complete, so no cycle can form. Reading counts what it enters, each time
//   it enters it: 64 bytes per node plus the scalar's text. Aliases may take
//   that past the document's own size by nine times that size, at least
//   1 MiB and at most 16 MiB (YamlLimits); beyond, reading fails with "alias
//   expansion limit exceeded", so an alias bomb ends with an error early
//   instead of growing to hundreds of megabytes first.
// - Nesting deeper than 128 levels fails.
// - Mappings keep their key order. Keys repeat freely here; the record tables
//   reject a known field given twice.
// - Tags follow the rules in yaml_resolve.h everywhere in the document (keys
//   and the values kept for unknown keys included; a value a record skips is
//   not looked at): `!!null`, `!!bool`, `!!int` and `!!float` take a plain
//   scalar of their kind only ("!!bool 'true'" and an empty "!!null" are
//   refused), `!!seq` and `!!map` their own shape only, and the bare tag `!`
//   is refused. `!!str`, local and other tags make a scalar text.
// - A local tag on a null value names a unit enum variant ("status: !done",
//   "status: !done ~"); a sequence or mapping names none.
// - Errors read "<key path>: <message> at line L column C", the path left out
//   at the top level ("people[2]: invalid type: ...").
//
// A text that does not end with a line break is read as if it did, so a
// block scalar at its end keeps its last line break ("|" is not "|-"); a
// caller that cuts the text out of a larger one gives back the line break
// it cut off, as the note layer does for front matter, since a block kept
// with "+" can end in several. The source keeps its own copy of the text;
// the caller's may be dropped once constructed.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/src/serial/source.h"
#include "core/src/serial/yaml_layout.h"

namespace tessaly::serial {

class YamlValue;

struct YamlLimits {
  std::size_t max_depth = 128;
  // What reading may enter beyond the document's own size:
  // (expansion_factor - 1) times that size, within [floor, ceiling].
  std::size_t expansion_factor = 10;
  std::size_t expansion_floor = std::size_t{1} << 20;
  std::size_t expansion_ceiling = std::size_t{16} << 20;
};

class YamlSource final : public Source {
 public:
  // Parses the whole text. Throws SerialError on broken YAML, no or several
  // documents, too deep nesting or an unknown anchor.
  explicit YamlSource(std::string_view text, YamlLimits limits = {});
  ~YamlSource() override;
  YamlSource(const YamlSource&) = delete;
  YamlSource& operator=(const YamlSource&) = delete;

  Kind peek() override;
  void read_null() override;
  bool read_bool() override;
  std::uint64_t read_unsigned() override;
  std::int64_t read_signed() override;
  double read_float() override;
  std::string read_string() override;
  void begin_object() override;
  std::optional<std::string_view> next_key() override;
  void begin_array() override;
  bool next_element() override;
  void skip_value() override;
  std::string consume_unexpected() override;
  TagLookup find_tag(std::string_view key) override;

  std::string read_text() override;
  std::size_t read_unit_variant(std::span<const std::string_view> names) override;
  RecordShape record_shape(std::string_view expected) override;

  // The next value as it stands in the text (kinds, tags and plain-ness kept),
  // consumed; aliases are copied out within the same budget, marked as
  // aliases. The value of a top-level entry of a block mapping also keeps its
  // key's form and the entry's lines (see yaml_value.h).
  void read_value(YamlValue& out);

  // Where the top-level entries stand in the text (see yaml_layout.h); none
  // when the document is not a block mapping, has directives, or its line
  // breaks are not all LF or CR LF.
  std::optional<YamlSpans> entry_spans() const;

 protected:
  void raise(std::string message) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tessaly::serial
