// Any YAML value, kept as it stood: an ordered mapping, a sequence or a
// scalar with its text, whether it was plain (and so resolved by the core
// schema) and its tag. Records keep the keys they do not know in it
// (`s.rest(&R::extra)` over std::vector<std::pair<std::string, YamlValue>>),
// so a rewrite gives them back; a plain 1.50 is written back as 1.50.
//
// A value read from YAML text also keeps how it was written, for the writer:
// - the anchor it defines and the alias it was read through, so an alias is
//   written back as an alias ("*name") wherever the anchor it names was
//   written before it with the same value;
// - how its key was written, when the writer would write it otherwise: a key
//   read plain as a number, boolean or null ("2023:", "true:", "~:"), a key
//   with a tag, an anchor or read through an alias;
// - for the value of a top-level entry of a block mapping, the entry's own
//   lines: the key line through the end of the value, with the comment lines
//   before it and the indented ones after it (and the comments that end the
//   text, for the last entry). The writer writes those lines byte for byte in
//   place of the entry while the value is unchanged: a non-const access to
//   the value (items(), entries(), set_tag()) drops them.
// None of this takes part in ==, which compares what a reader sees.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/src/serial/codec.h"
#include "core/src/serial/yaml_layout.h"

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
  void set_tag(std::string tag) {
    verbatim_.reset();
    tag_ = std::move(tag);
  }

  const Items& items() const { return items_; }
  Items& items() {
    verbatim_.reset();
    return items_;
  }
  const Entries& entries() const { return entries_; }
  Entries& entries() {
    verbatim_.reset();
    return entries_;
  }

  // The value of the first entry named `key`, or null when there is none or
  // this is not a mapping.
  const YamlValue* find(std::string_view key) const;

  // "" when none: the anchor this value defines, the anchor it was read
  // through.
  const std::string& anchor() const { return anchor_; }
  const std::string& alias() const { return alias_; }

  // The type, plain-ness, text, tag, items and entries, each alike.
  bool operator==(const YamlValue& other) const;

 private:
  friend class YamlSource;
  friend class YamlSink;

  // An entry's lines as the text held them, and the key they were read under.
  struct Verbatim {
    std::string key;
    std::string text;        // ends with a line break
    YamlBlockEnd block_end;  // how the lines end, for what follows them
  };

  Type type_ = Type::Scalar;
  bool plain_ = true;
  std::string text_;
  std::string tag_;
  Items items_;
  Entries entries_;
  std::string anchor_;
  std::string alias_;
  std::shared_ptr<const YamlValue> key_;      // how this value's key was written
  std::shared_ptr<const Verbatim> verbatim_;  // dropped on change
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
