#include "core/src/serial/source.h"

#include "core/src/serial/errors.h"

namespace tessaly::serial {

void append_path_step(std::string& path, const PathStep& step) {
  if (!step.inside) return;
  if (!step.object) {
    path += '[';
    path += std::to_string(step.index);
    path += ']';
    return;
  }
  if (!path.empty()) path += '.';
  path += step.key;
}

std::string Source::read_text() {
  if (peek() != Kind::String) fail_invalid_type("a string");
  return read_string();
}

std::size_t Source::read_unit_variant(std::span<const std::string_view> names) {
  auto index_of = [&](std::string_view name) -> std::size_t {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) return i;
    }
    fail(unknown_variant(name, names.data(), names.size()));
  };
  switch (peek()) {
    case Kind::String:
      return index_of(read_string());
    case Kind::Object: {
      begin_object();
      auto key = next_key();
      if (!key) fail(invalid_value("map", "map with a single key"));
      std::size_t index = index_of(*key);
      if (peek() != Kind::Null) fail_invalid_type("unit variant");
      read_null();
      if (next_key()) fail(invalid_value("map", "map with a single key"));
      return index;
    }
    default:
      // The one-member map is a rarely written alternative; what a person
      // should put here is the variant's name.
      fail_invalid_type("a string");
  }
}

Source::RecordShape Source::record_shape(std::string_view expected) {
  switch (peek()) {
    case Kind::Object:
      return RecordShape::Object;
    case Kind::Array:
      return RecordShape::Array;
    default:
      fail_invalid_type(expected);
  }
}

}  // namespace tessaly::serial
