// Reading and writing records in YAML, mirroring serial.h's JSON functions.
// Include this in .cpp files that read or write YAML; headers only need the
// record types.
#pragma once

#include <string>
#include <string_view>

#include "core/src/serial/codec.h"
#include "core/src/serial/yaml_sink.h"
#include "core/src/serial/yaml_source.h"
#include "core/src/serial/yaml_value.h"

namespace tessaly::serial {

// Reads a whole YAML text (one document) as T; throws SerialError with the
// key path, line and column. The text is read as if it ended with a line
// break (see yaml_source.h).
template <class T>
T read_yaml(std::string_view text) {
  YamlSource src(text);
  T out{};
  Codec<T>::read(src, out, nullptr);
  return out;
}

// Writes T as a YAML text in block style, ending with a line break.
template <class T>
std::string write_yaml(const T& value) {
  std::string out;
  out.reserve(256);
  YamlSink sink(out);
  Codec<T>::write(sink, value, nullptr);
  return out;
}

}  // namespace tessaly::serial
