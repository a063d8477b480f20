// JSON text (RFC 8259) as a Source and a Sink. The reader is a pull parser
// that decodes straight into records, without building a tree first, and
// reports where reading stopped: the key path and the line and column,
// "a.b[2]: invalid type: null, expected a string at line 3 column 9".
// Strings and keys must be well-formed UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/serial/sink.h"
#include "core/src/serial/source.h"

namespace tessaly::serial {

class JsonTextSource final : public Source {
 public:
  // `text` must outlive the source.
  explicit JsonTextSource(std::string_view text, std::size_t max_depth = kMaxDepth);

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

  // After the top-level value: only whitespace may follow.
  void finish();

 protected:
  void raise(std::string message) override;

 private:
  struct Frame : PathStep {
    bool first = true;
  };

  void skip_ws();
  void start_value();  // at a value: the place now includes its key
  [[noreturn]] void fail_at(std::string message, std::size_t pos);
  void expect_literal(std::string_view word);
  void scan_number();  // fills the number cache from the current position
  // `what` names the string in an error: "a string", "a key".
  void parse_string_into(std::string& out, std::string_view what);
  void skip_string();
  void push(bool object);
  void skip_value_at_depth();

  std::string_view in_;
  std::size_t pos_ = 0;
  std::size_t max_depth_;
  std::vector<Frame> stack_;
  bool at_key_ = false;  // a key was handed out and its value not reached yet

  // The number at pos_, scanned by peek().
  bool number_cached_ = false;
  std::size_t number_end_ = 0;
  Kind number_kind_ = Kind::Unsigned;
  std::uint64_t number_u_ = 0;
  std::int64_t number_i_ = 0;
  double number_f_ = 0;
};

struct JsonStyle {
  // Spaces per nesting level; 0 writes compact text on one line.
  int indent = 2;
};

// Texts (strings and keys) must be valid UTF-8; SerialError otherwise.
class JsonTextSink final : public Sink {
 public:
  explicit JsonTextSink(std::string& out, JsonStyle style = {});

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

 private:
  void before_value();
  void newline_indent();
  void close(char c);

  std::string& out_;
  JsonStyle style_;
  struct Level {
    bool object;
    bool empty = true;
  };
  std::vector<Level> levels_;
  bool after_key_ = false;
};

// Appends `s` as a JSON string literal (quotes and escapes) to `out`. Throws
// SerialError when `s` is not valid UTF-8, which JSON text cannot carry.
void append_json_string(std::string& out, std::string_view s);

}  // namespace tessaly::serial
