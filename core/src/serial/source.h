// Where records are read from. A Source is a pull reader over one input form
// (JSON text, a JSON value, YAML); the record tables read every form through
// it, so one table gives one behaviour everywhere.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tessaly::serial {

enum class Kind { Null, Bool, Unsigned, Signed, Float, String, Array, Object };

// How deeply objects and arrays may nest in what the JSON readers take and the
// free-form value codec writes: deeper input is refused with an error, never
// followed until the stack runs out.
inline constexpr std::size_t kMaxDepth = 128;

// The outcome of looking for an internally tagged enum's tag in an object.
struct TagLookup {
  enum class Status { Found, Missing, Duplicate, NotString };
  Status status = Status::Missing;
  std::string value;  // the tag's text when Found
};

// One level of the place a reader has reached: an open object or array and,
// once one is being read, its member's key or its element's index.
struct PathStep {
  bool object = true;
  bool inside = false;    // a member or element of it is being read
  std::string key;        // objects: the member's key
  std::size_t index = 0;  // arrays: the element's index
};

class Source {
 public:
  virtual ~Source() = default;

  // The kind of the next value. Does not consume it. Fails on malformed input.
  virtual Kind peek() = 0;

  virtual void read_null() = 0;
  virtual bool read_bool() = 0;
  virtual std::uint64_t read_unsigned() = 0;  // when peek() is Unsigned
  virtual std::int64_t read_signed() = 0;     // when peek() is Signed (always negative)
  virtual double read_float() = 0;            // when peek() is Float
  virtual std::string read_string() = 0;

  // Objects: begin_object(), then next_key() until it gives none; after each
  // key exactly one value must be read or skipped. The key stays valid until
  // the next call on the source.
  virtual void begin_object() = 0;
  virtual std::optional<std::string_view> next_key() = 0;

  // Arrays: begin_array(), then next_element() until false; after each true
  // exactly one value must be read or skipped.
  virtual void begin_array() = 0;
  virtual bool next_element() = 0;

  // Consumes the next value whatever it is (still checking that it is well formed).
  virtual void skip_value() = 0;

  // Consumes the next value and names it for an error ("string \"x\"", "map").
  virtual std::string consume_unexpected() = 0;

  // With the next value an object: finds `key` among its members without
  // consuming anything.
  virtual TagLookup find_tag(std::string_view key) = 0;

  // Where the forms differ in how a value may be written, the codecs ask the
  // source. The defaults are JSON's rules; a form with other rules overrides.

  // The next value as a text. JSON: only a string.
  virtual std::string read_text();

  // The next value as one of a unit enum's variants, given their names in
  // declaration order; returns the index of the one named. JSON: the name as a
  // string, or an object whose one member is so named and holds null.
  virtual std::size_t read_unit_variant(std::span<const std::string_view> names);

  // How the next value stands for a record: an object or a positional array
  // (neither consumed), or an empty value that the form reads as an object
  // without members (consumed). Anything else fails with an invalid-type error
  // expecting `expected`.
  enum class RecordShape { Object, Array, Empty };
  virtual RecordShape record_shape(std::string_view expected);

  // Throws a SerialError with `message` and, where the form knows it, the place.
  [[noreturn]] void fail(std::string message) {
    raise(std::move(message));
    std::abort();  // raise() always throws
  }

  // Convenience: consumes the next value and fails with "invalid type".
  [[noreturn]] void fail_invalid_type(std::string_view expected);

 protected:
  virtual void raise(std::string message) = 0;
};

// Appends the step, if it is inside a member or element, to a place
// ("a.b[2]").
void append_path_step(std::string& path, const PathStep& step);

// `message` with the place in front, "a.b[2].c: message" (nothing at the top
// level). `frames` are PathSteps (or derived), outermost first. `at_key`: the
// innermost member's value has not been reached yet, so the error is about
// the key itself and the place stops at its object.
template <class Frames>
std::string with_key_path(const Frames& frames, bool at_key, std::string message) {
  std::string path;
  const std::size_t n = frames.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (at_key && i + 1 == n) break;
    append_path_step(path, frames[i]);
  }
  if (path.empty()) return message;
  return path + ": " + message;
}

}  // namespace tessaly::serial
