// An in-memory JSON value (nlohmann::json) as a Source and a Sink. Objects are
// read in ascending byte order of their keys; errors carry the key path
// ("a.b[2]: ..."), as there is no line to name. Binary data (which JSON has
// no form for) reads as the object nlohmann's dump() writes for it:
// {"bytes": [1, 2], "subtype": null}.
#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>

#include "core/src/serial/sink.h"
#include "core/src/serial/source.h"

namespace tessaly::serial {

class JsonValueSource final : public Source {
 public:
  // Reads `root`, moving texts out of it as they are taken: the value is
  // consumed and must not be used afterwards. Objects and arrays nested
  // deeper than `max_depth` are refused.
  explicit JsonValueSource(nlohmann::json& root, std::size_t max_depth = kMaxDepth);
  ~JsonValueSource() override;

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

 protected:
  void raise(std::string message) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

class JsonValueSink final : public Sink {
 public:
  // Builds the value into `out` (replacing what it held).
  explicit JsonValueSink(nlohmann::json& out);
  ~JsonValueSink() override;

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
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tessaly::serial
