#include "core/src/serial/errors.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

#include "core/src/quote.h"

namespace tessaly::serial {
namespace {

std::string with_position(const std::string& message, std::size_t line, std::size_t column) {
  if (line == 0) return message;
  return fmt::format("{} at line {} column {}", message, line, column);
}

}  // namespace

SerialError::SerialError(std::string message, std::size_t line, std::size_t column)
    : Error(with_position(message, line, column)),
      bare_(std::move(message)),
      line_(line),
      column_(column) {}

std::string missing_field(std::string_view key) {
  return fmt::format("missing field `{}`", key);
}

std::string duplicate_field(std::string_view key) {
  return fmt::format("duplicate field `{}`", key);
}

std::string invalid_type(std::string_view found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found, expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found, expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", length, expected);
}

std::string unknown_variant(std::string_view found, const std::string_view* expected,
                            std::size_t count) {
  std::string out = fmt::format("unknown variant `{}`, ", found);
  if (count == 0) return out + "there are no variants";
  if (count == 1) return out + fmt::format("expected `{}`", expected[0]);
  if (count == 2) return out + fmt::format("expected `{}` or `{}`", expected[0], expected[1]);
  out += "expected one of ";
  for (std::size_t i = 0; i < count; ++i) {
    if (i) out += ", ";
    out += fmt::format("`{}`", expected[i]);
  }
  return out;
}

std::string describe_string(std::string_view s) {
  return "string " + quoted_form(s);
}

std::string describe_unsigned(unsigned long long v) {
  return fmt::format("integer `{}`", v);
}
std::string describe_signed(long long v) {
  return fmt::format("integer `{}`", v);
}
std::string describe_float(double v) {
  return fmt::format("floating point `{}`", format_double(v));
}
std::string describe_bool(bool v) {
  return fmt::format("boolean `{}`", v ? "true" : "false");
}

std::string format_double(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, end);
  auto e = s.find('e');
  if (e == std::string::npos) {
    if (s.find('.') == std::string::npos) s += ".0";
    return s;
  }
  // "1e+21" -> "1e21", "1.5e-07" -> "1.5e-7"
  std::string mantissa = s.substr(0, e);
  std::string exponent = s.substr(e + 1);
  bool negative = !exponent.empty() && exponent[0] == '-';
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) exponent.erase(0, 1);
  while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
  return mantissa + "e" + (negative ? "-" : "") + exponent;
}

}  // namespace tessaly::serial
