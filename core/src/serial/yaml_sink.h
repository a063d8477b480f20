// YAML text as a Sink: our own emitter, block style only, with the exact
// forms the notes need.
//
// - Mappings: "key: value" lines, a key quoted like a text (below) but never
//   a block; a key longer than 1000 bytes as written takes the explicit form
//   ("? key" then ": value"), as readers limit implicit keys to 1024
//   characters; a nested mapping goes on the following
//   lines two spaces deeper; a sequence's dashes stand at its key's own
//   indentation; an item that is a mapping starts on the dash's line
//   ("- a: 1" then "  b: 2"). Empty collections are "[]" and "{}".
// - Texts are plain whenever the plain form reads back as the same text;
//   single-quoted when it would read as null, a boolean or a number (or has a
//   leading zero, a leading or trailing blank, an indicator first, ": " or
//   " #" inside, or starts a document marker); double-quoted with escapes
//   when it holds characters YAML cannot carry raw (control characters, the
//   Unicode line and paragraph separators, a byte-order mark). Invalid UTF-8
//   is written as U+FFFD, as YAML text must be UTF-8.
// - A text with a line break is a literal block, "|-", "|" or "|+" after its
//   key as it ends in no, one or more line breaks, its lines two spaces
//   deeper than the key; double-quoted instead when a line ends in a blank or
//   the text is only line breaks. When its first line that is not empty
//   starts with a space or a tab, the header states the indentation ("|2-"),
//   which a reader would otherwise take from that line. Nothing is ever folded.
// - Floats: shortest form that reads back, positional from 1e-5 up to 1e16
//   with ".0" on whole numbers, exponent form outside ("1e16", "1.5e-7");
//   ".nan", ".inf", "-.inf". Integers in decimal. Booleans true and false.
// - Values read from YAML (YamlValue) keep their anchors ("&name"), are
//   written as an alias ("*name") where they were read through one and the
//   anchor was written before with the same value, and keep the form of
//   their keys; an unchanged top-level entry is written as the lines it was
//   read from (see yaml_value.h).
// - The text ends with a line break; no document markers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/src/serial/sink.h"
#include "core/src/serial/yaml_layout.h"

namespace tessaly::serial {

class YamlValue;

class YamlSink final : public Sink {
 public:
  // Appends to `out`, which must outlive the sink.
  explicit YamlSink(std::string& out);

  void write_null() override;
  void write_bool(bool v) override;
  void write_unsigned(std::uint64_t v) override;
  void write_signed(std::int64_t v) override;
  void write_float(double v) override;
  void write_string(std::string_view v) override;
  void begin_object() override;
  void key(std::string_view k) override;
  void end_object() override;
  void begin_array() override;
  void end_array() override;

  // Writes `v` as it stands: plain numbers and words as written, tags,
  // anchors and aliases kept, keys as they were written; the value of a
  // top-level entry that keeps its lines is written as those lines (see
  // yaml_value.h).
  void write_value(const YamlValue& v);

 private:
  enum class Open : std::uint8_t { Top, AfterKey, Inline };
  enum class Where : std::uint8_t { Top, AfterKey, AfterDash };
  struct Frame {
    bool mapping;
    std::size_t indent;  // where its keys or dashes stand
    std::size_t count = 0;
    Open open;
  };
  struct Place {
    Where where;
    std::size_t indent;  // where nested lines of the value are measured from
  };

  Place begin_value();
  void put_scalar(Place place, std::string_view tag, std::string_view repr);
  void put_text(std::string_view tag, std::string_view text);
  void open(bool mapping, std::string_view tag);
  void close();
  void indent(std::size_t n) { out_.append(n, ' '); }
  // The key as `form` says it was written, or as a text; then ':'.
  void put_key(std::string_view k, const YamlValue* form);
  // Writes the entry's own lines in place of the key just written, when `v`
  // keeps them and they still mean `v` here.
  bool write_verbatim(const YamlValue& v);
  // Whether every alias in `v` names an anchor written before (or defined in
  // `v` before it) that holds the same value.
  bool aliases_hold(const YamlValue& v, std::vector<std::string_view>& defined) const;
  // Takes note of the anchors `v` defines, in the order they stand.
  void note_anchors(const YamlValue& v);
  const YamlValue* find_anchor(std::string_view name) const;
  static std::string properties(const YamlValue& v);  // "&name !tag"

  std::string& out_;
  std::vector<Frame> frames_;
  bool after_key_ = false;
  std::size_t key_indent_ = 0;
  std::size_t key_begin_ = 0;  // where the last key starts in out_
  std::string last_key_;
  YamlBlockEnd block_end_ = YamlBlockEnd::None;  // how out_ ends, for kept lines after it
  // The anchors written so far, with the values they hold; the last of a
  // name counts, as for a reader.
  std::vector<std::pair<std::string, const YamlValue*>> anchors_;
};

// How a text is written as a value.
enum class TextStyle { Plain, SingleQuoted, DoubleQuoted, Literal };
TextStyle yaml_text_style(std::string_view text);

// A text as a double-quoted scalar with the escapes above (tabs raw when
// not `escape_tabs`).
std::string yaml_double_quoted(std::string_view text, bool escape_tabs = true);

// The float form above.
std::string format_yaml_float(double v);

}  // namespace tessaly::serial
