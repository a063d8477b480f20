// The record machinery. Each record is declared once as a field table
// (Schema<R>): key, member, aliases, default or required, write-skip rule,
// string transform (credential protection), flattened members, a catch-all for
// unknown keys. The same table reads and writes every form (JSON text, JSON
// value, YAML) through Source and Sink, and describes the record as a JSON
// Schema. Codec<T> gives the rules of each member type.
//
// Reading rules, the same for every record:
// - keys match byte for byte; unknown keys are skipped (and may repeat);
// - a known key or its alias given twice fails with "duplicate field";
// - after the object, required members are checked in declaration order
//   ("missing field"); defaults are computed only for absent keys;
// - null is accepted only for optional members; types are strict;
// - a record may also be given as an array of its members in declaration
//   order ("invalid length" when a required one is missing or too many are given);
// - unit enums read their text or a one-member object holding null;
// - internally tagged enums find their tag anywhere in the object.
#pragma once

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/src/serial/enum_table.h"
#include "core/src/serial/errors.h"
#include "core/src/serial/rfc3339.h"
#include "core/src/serial/sink.h"
#include "core/src/serial/source.h"

namespace tessaly::serial {

// A transformation of the texts inside one member, such as credential
// protection: `encode` on writing; `decode` on reading, where none means the
// text cannot be read back and the member counts as absent.
struct StringTransform {
  std::string (*encode)(std::string_view clear);
  std::optional<std::string> (*decode)(std::string stored);
};

template <class T, class Enable = void>
struct Codec;

template <class R>
class Schema;

// A record is serialisable when `serial_schema(const R*)` returning its table
// is visible (argument-dependent lookup in the record's namespace).
template <class R>
concept SerialRecord = requires(const R* p) {
  { serial_schema(p) } -> std::same_as<const Schema<R>&>;
};

template <SerialRecord R>
const Schema<R>& schema_of() {
  return serial_schema(static_cast<const R*>(nullptr));
}

// Internally tagged enums: a std::variant of records, the tag's key and one
// name per alternative. Declared by `serial_tagged(const V*)`.
template <class V>
struct TaggedTable {
  std::string_view type_name;
  std::string_view tag;
  std::vector<std::string_view> names;  // one per alternative, in order
};

template <class V>
concept SerialTagged = requires(const V* p) {
  { serial_tagged(p) } -> std::same_as<const TaggedTable<V>&>;
};

// ---------------------------------------------------------------- JSON Schema helpers

namespace detail {
inline void schema_type(Sink& out, std::string_view type) {
  out.begin_object();
  out.key("type");
  out.write_string(type);
  out.end_object();
}
}  // namespace detail

// ---------------------------------------------------------------- scalars

template <>
struct Codec<bool> {
  static bool read(Source& s, bool& out, const StringTransform*) {
    if (s.peek() != Kind::Bool) s.fail_invalid_type("a boolean");
    out = s.read_bool();
    return true;
  }
  static void write(Sink& k, const bool& v, const StringTransform*) { k.write_bool(v); }
  static void describe(Sink& k) { detail::schema_type(k, "boolean"); }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static constexpr std::string_view name() {
    constexpr bool s = std::is_signed_v<T>;
    switch (sizeof(T)) {
      case 1:
        return s ? "i8" : "u8";
      case 2:
        return s ? "i16" : "u16";
      case 4:
        return s ? "i32" : "u32";
      default:
        return s ? "i64" : "u64";
    }
  }
  static bool read(Source& s, T& out, const StringTransform*) {
    switch (s.peek()) {
      case Kind::Unsigned: {
        std::uint64_t v = s.read_unsigned();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
          s.fail(invalid_value(describe_unsigned(v), name()));
        }
        out = static_cast<T>(v);
        return true;
      }
      case Kind::Signed: {
        std::int64_t v = s.read_signed();
        if constexpr (std::is_unsigned_v<T>) {
          s.fail(invalid_value(describe_signed(v), name()));
        } else {
          if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min())) {
            s.fail(invalid_value(describe_signed(v), name()));
          }
          out = static_cast<T>(v);
        }
        return true;
      }
      default:
        s.fail_invalid_type(name());
    }
  }
  static void write(Sink& k, const T& v, const StringTransform*) {
    if constexpr (std::is_signed_v<T>) {
      k.write_signed(v);
    } else {
      k.write_unsigned(v);
    }
  }
  static void describe(Sink& k) {
    k.begin_object();
    k.key("type");
    k.write_string("integer");
    k.key("minimum");
    k.write_signed(static_cast<std::int64_t>(std::numeric_limits<T>::min()));
    k.key("maximum");
    k.write_unsigned(static_cast<std::uint64_t>(std::numeric_limits<T>::max()));
    k.end_object();
  }
};

template <>
struct Codec<double> {
  static bool read(Source& s, double& out, const StringTransform*) {
    switch (s.peek()) {
      case Kind::Unsigned:
      case Kind::Signed:
      case Kind::Float:
        out = s.read_float();
        return true;
      default:
        s.fail_invalid_type("f64");
    }
  }
  static void write(Sink& k, const double& v, const StringTransform*) { k.write_float(v); }
  static void describe(Sink& k) { detail::schema_type(k, "number"); }
};

template <>
struct Codec<std::string> {
  // False when the transform could not read the stored text back.
  static bool read(Source& s, std::string& out, const StringTransform* tf) {
    out = s.read_text();
    if (tf) {
      auto decoded = tf->decode(std::move(out));
      if (!decoded) {
        out.clear();
        return false;
      }
      out = std::move(*decoded);
    }
    return true;
  }
  static void write(Sink& k, const std::string& v, const StringTransform* tf) {
    if (tf && !v.empty()) {
      k.write_string(tf->encode(v));
    } else {
      k.write_string(v);
    }
  }
  static void describe(Sink& k) { detail::schema_type(k, "string"); }
};

// Instants: RFC 3339 text with any offset (or the word "UTC"), held in UTC;
// written in UTC with "Z" and the fewest fraction digits that are exact.
// Records hold Instant (the years 0000 to 9999, nanoseconds; see rfc3339.h
// for the precision rule). TimePoint members read only instants the system
// clock holds (1677 to 2262).
namespace detail {
template <class T, std::optional<T> (*Parse)(std::string_view, Rfc3339Options)>
struct DateTimeCodec {
  static bool read(Source& s, T& out, const StringTransform*) {
    std::string text = s.read_text();
    auto t = Parse(text, {.accept_utc_word = true});
    if (!t) s.fail(invalid_value(describe_string(text), "an RFC 3339 date-time"));
    out = *t;
    return true;
  }
  static void write(Sink& k, const T& v, const StringTransform*) {
    k.write_string(format_rfc3339_utc(v, Offset::z));
  }
  static void describe(Sink& k) {
    k.begin_object();
    k.key("type");
    k.write_string("string");
    k.key("format");
    k.write_string("date-time");
    k.end_object();
  }
};
}  // namespace detail

template <>
struct Codec<Instant> : detail::DateTimeCodec<Instant, parse_rfc3339_instant> {};

template <>
struct Codec<TimePoint> : detail::DateTimeCodec<TimePoint, parse_rfc3339> {};

// ---------------------------------------------------------------- containers

template <class T>
struct Codec<std::optional<T>> {
  static bool read(Source& s, std::optional<T>& out, const StringTransform* tf) {
    if (s.peek() == Kind::Null) {
      s.read_null();
      out.reset();
      return true;
    }
    T v{};
    if (Codec<T>::read(s, v, tf)) {
      out = std::move(v);
    } else {
      out.reset();
    }
    return true;
  }
  static void write(Sink& k, const std::optional<T>& v, const StringTransform* tf) {
    if (v) {
      Codec<T>::write(k, *v, tf);
    } else {
      k.write_null();
    }
  }
  static void describe(Sink& k) {
    k.begin_object();
    k.key("anyOf");
    k.begin_array();
    Codec<T>::describe(k);
    detail::schema_type(k, "null");
    k.end_array();
    k.end_object();
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static bool read(Source& s, std::vector<T>& out, const StringTransform* tf) {
    if (s.peek() != Kind::Array) s.fail_invalid_type("a sequence");
    out.clear();
    s.begin_array();
    while (s.next_element()) {
      T v{};
      if (Codec<T>::read(s, v, tf)) out.push_back(std::move(v));
    }
    return true;
  }
  static void write(Sink& k, const std::vector<T>& v, const StringTransform* tf) {
    k.begin_array();
    for (const auto& e : v) Codec<T>::write(k, e, tf);
    k.end_array();
  }
  static void describe(Sink& k) {
    k.begin_object();
    k.key("type");
    k.write_string("array");
    k.key("items");
    Codec<T>::describe(k);
    k.end_object();
  }
};

template <class T>
struct Codec<std::map<std::string, T>> {
  static bool read(Source& s, std::map<std::string, T>& out, const StringTransform* tf) {
    if (s.peek() != Kind::Object) s.fail_invalid_type("a map");
    out.clear();
    s.begin_object();
    while (auto key = s.next_key()) {
      std::string k(*key);
      T v{};
      if (Codec<T>::read(s, v, tf)) out.insert_or_assign(std::move(k), std::move(v));
    }
    return true;
  }
  static void write(Sink& k, const std::map<std::string, T>& v, const StringTransform* tf) {
    k.begin_object();
    for (const auto& [key, value] : v) {
      k.key(key);
      Codec<T>::write(k, value, tf);
    }
    k.end_object();
  }
  static void describe(Sink& k) {
    k.begin_object();
    k.key("type");
    k.write_string("object");
    k.key("additionalProperties");
    Codec<T>::describe(k);
    k.end_object();
  }
};

// ---------------------------------------------------------------- unit enums

template <class E>
struct Codec<E, std::enable_if_t<SerialEnum<E>>> {
  static std::span<const std::string_view> names() {
    static const std::vector<std::string_view> all = [] {
      std::vector<std::string_view> v;
      for (const auto& e : enum_table<E>().entries) v.push_back(e.text);
      return v;
    }();
    return all;
  }
  static bool read(Source& s, E& out, const StringTransform*) {
    out = enum_table<E>().entries[s.read_unit_variant(names())].value;
    return true;
  }
  static void write(Sink& k, const E& v, const StringTransform*) { k.write_string(to_text(v)); }
  static void describe(Sink& k) {
    k.begin_object();
    k.key("type");
    k.write_string("string");
    k.key("enum");
    k.begin_array();
    for (const auto& e : enum_table<E>().entries) k.write_string(e.text);
    k.end_array();
    k.end_object();
  }
};

}  // namespace tessaly::serial

// Record tables and internally tagged enums build on the codecs above.
#include "core/src/serial/record_schema.h"
