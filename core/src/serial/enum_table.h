// Unit enums: one table of (value, text, display name) per enum type. The text
// is the enum's serialised form ("ollama_cloud"); the display name is how log
// lines name the variant ("OllamaCloud").
#pragma once

#include <concepts>
#include <optional>
#include <span>
#include <string_view>

namespace tessaly::serial {

template <class E>
struct EnumEntry {
  E value;
  std::string_view text;
  std::string_view name;
};

template <class E>
struct EnumTable {
  std::string_view type_name;
  std::span<const EnumEntry<E>> entries;
};

// An enum is serialisable when a function `serial_enum(const E*)` returning its
// table is visible (found by argument-dependent lookup in the enum's namespace).
template <class E>
concept SerialEnum = requires(const E* p) {
  { serial_enum(p) } -> std::same_as<const EnumTable<E>&>;
};

template <SerialEnum E>
const EnumTable<E>& enum_table() {
  return serial_enum(static_cast<const E*>(nullptr));
}

// The serialised text of a value ("ollama_cloud").
template <SerialEnum E>
std::string_view to_text(E v) {
  for (const auto& e : enum_table<E>().entries) {
    if (e.value == v) return e.text;
  }
  return {};
}

// The display name of a value ("OllamaCloud").
template <SerialEnum E>
std::string_view display_name(E v) {
  for (const auto& e : enum_table<E>().entries) {
    if (e.value == v) return e.name;
  }
  return {};
}

// The value whose text is exactly `text`, or none.
template <SerialEnum E>
std::optional<E> from_text(std::string_view text) {
  for (const auto& e : enum_table<E>().entries) {
    if (e.text == text) return e.value;
  }
  return std::nullopt;
}

}  // namespace tessaly::serial
