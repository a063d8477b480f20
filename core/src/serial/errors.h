// Errors of the record readers. The texts follow one fixed form across every
// record and every input (JSON text, JSON value, YAML), e.g.
//   missing field `label`
//   invalid type: string "true", expected a boolean
// Readers put the key path of the value in front ("features.capture_photos:
// ...", nothing at the top level), and errors from text also carry the line
// and column where reading stopped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/src/error.h"

namespace tessaly::serial {

class SerialError : public Error {
 public:
  // `message` is the bare text; line and column are 1-based, 0 when unknown.
  SerialError(std::string message, std::size_t line = 0, std::size_t column = 0);

  const std::string& bare_message() const { return bare_; }
  std::size_t line() const { return line_; }
  std::size_t column() const { return column_; }

 private:
  std::string bare_;
  std::size_t line_;
  std::size_t column_;
};

// The texts of the standard errors.
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string unknown_variant(std::string_view found, const std::string_view* expected,
                            std::size_t count);

// How a value is named in an error: `string "a\"b"`, `integer `5``,
// `floating point `7.5``, `boolean `true``, `null`, `sequence`, `map`.
std::string describe_string(std::string_view s);
std::string describe_unsigned(unsigned long long v);
std::string describe_signed(long long v);
std::string describe_float(double v);
std::string describe_bool(bool v);

// Shortest text that reads back as the same double ("0.1", "1e21", "1.0").
std::string format_double(double v);

}  // namespace tessaly::serial
