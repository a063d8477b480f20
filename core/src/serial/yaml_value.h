// Any YAML value, kept as it stood: an ordered mapping, a sequence or a
// scalar with its text, whether it was plain (and so resolved by the core
// schema) and its tag. Records keep the keys they do not know in it
// (`s.rest(&R::extra)` over std::vector<std::pair<std::string, YamlValue>>),
// so a rewrite gives them back; a plain 1.50 is written back as 1.50.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/src/serial/codec.h"

namespace tessaly::serial {

class YamlValue {
 public:
  enum class Type : std::uint8_t { Scalar, Sequence, Mapping };
  using Items = std::vector<YamlValue>;
  using Entries = std::vector<std::pair<std::string, YamlValue>>;

  // The null scalar (plain, empty).
  YamlValue() = default;

  // A plain scalar: it means what the core schema reads in it (null, a
  // boolean, a number or text).
  static YamlValue plain(std::string text);
  // A text, whatever it holds.
  static YamlValue text(std::string text);
  static YamlValue sequence(Items items = {});
  static YamlValue mapping(Entries entries = {});

  Type type() const { return type_; }
  bool is_scalar() const { return type_ == Type::Scalar; }
  bool is_sequence() const { return type_ == Type::Sequence; }
  bool is_mapping() const { return type_ == Type::Mapping; }

  // What a reader sees: Null, Bool, Unsigned, Signed, Float or String for a
  // scalar, Array or Object for a collection.
  Kind kind() const;
  bool is_null() const { return kind() == Kind::Null; }

  // The scalar's text as written (empty for collections).
  const std::string& scalar() const { return text_; }
  // Whether the scalar was plain (as opposed to quoted or a block).
  bool is_plain() const { return plain_; }
  // The text when this is a scalar that reads as text.
  std::optional<std::string> as_string() const;

  // "" when untagged; otherwise as written ("!done", "tag:yaml.org,2002:str").
  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag) { tag_ = std::move(tag); }

  const Items& items() const { return items_; }
  Items& items() { return items_; }
  const Entries& entries() const { return entries_; }
  Entries& entries() { return entries_; }

  // The value of the first entry named `key`, or null when there is none or
  // this is not a mapping.
  const YamlValue* find(std::string_view key) const;

  bool operator==(const YamlValue& other) const;

 private:
  Type type_ = Type::Scalar;
  bool plain_ = true;
  std::string text_;
  std::string tag_;
  Items items_;
  Entries entries_;
};

// Reads and writes any value; a YAML source and sink keep the value exactly
// (tags, plain scalars), other forms go by the value's kinds.
template <>
struct Codec<YamlValue> {
  static bool read(Source& s, YamlValue& out, const StringTransform*);
  static void write(Sink& k, const YamlValue& v, const StringTransform*);
  static void describe(Sink& k);
};

}  // namespace tessaly::serial
