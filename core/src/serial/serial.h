// Reading and writing records in their JSON forms. Include this in .cpp files
// that declare or use record tables; headers only need the record types.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "core/src/serial/codec.h"
#include "core/src/serial/json_text.h"
#include "core/src/serial/json_value.h"

namespace tessaly::serial {

// Any JSON value, kept as it is (unknown keys, free-form payloads). Reading
// nests no deeper than the source allows; writing refuses a value nested
// deeper than kMaxDepth (SerialError naming the place inside it), so writing
// never runs out of stack. The limit counts from the value itself: one
// nearly that deep inside a record can be written but not read back. Binary
// data is written in the form nlohmann's dump() gives it:
// {"bytes": [1, 2], "subtype": null}.
template <>
struct Codec<nlohmann::json> {
  static bool read(Source& s, nlohmann::json& out, const StringTransform*);
  static void write(Sink& k, const nlohmann::json& v, const StringTransform*);
  static void describe(Sink& k);
};

// The same, keeping the order of object members as read.
template <>
struct Codec<nlohmann::ordered_json> {
  static bool read(Source& s, nlohmann::ordered_json& out, const StringTransform*);
  static void write(Sink& k, const nlohmann::ordered_json& v, const StringTransform*);
  static void describe(Sink& k);
};

// Reads a whole JSON text as T; throws SerialError with line and column.
template <class T>
T read_json_text(std::string_view text) {
  JsonTextSource src(text);
  T out{};
  Codec<T>::read(src, out, nullptr);
  src.finish();
  return out;
}

// Writes T as JSON text: pretty with the style's indent (no final newline), or
// compact with indent 0.
template <class T>
std::string write_json_text(const T& value, JsonStyle style = {}) {
  std::string out;
  out.reserve(128);
  JsonTextSink sink(out, style);
  Codec<T>::write(sink, value, nullptr);
  return out;
}

// Reads T from a JSON value, consuming it; throws SerialError (no position).
template <class T>
T read_json_value(nlohmann::json& value) {
  JsonValueSource src(value);
  T out{};
  Codec<T>::read(src, out, nullptr);
  return out;
}

template <class T>
void write_json_value(const T& value, nlohmann::json& out) {
  JsonValueSink sink(out);
  Codec<T>::write(sink, value, nullptr);
}

// The JSON Schema of T.
template <class T>
void describe_json_schema(nlohmann::json& out) {
  JsonValueSink sink(out);
  Codec<T>::describe(sink);
}

}  // namespace tessaly::serial
