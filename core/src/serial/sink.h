// Where records are written to: JSON text (pretty or compact), a JSON value,
// or YAML. Calls must nest properly; every value inside an object follows a key().
#pragma once

#include <cstdint>
#include <string_view>

namespace tessaly::serial {

class Sink {
 public:
  virtual ~Sink() = default;
  virtual void write_null() = 0;
  virtual void write_bool(bool v) = 0;
  virtual void write_unsigned(std::uint64_t v) = 0;
  virtual void write_signed(std::int64_t v) = 0;
  virtual void write_float(double v) = 0;
  virtual void write_string(std::string_view v) = 0;
  virtual void begin_object() = 0;
  virtual void key(std::string_view k) = 0;
  virtual void end_object() = 0;
  virtual void begin_array() = 0;
  virtual void end_array() = 0;
};

}  // namespace tessaly::serial
