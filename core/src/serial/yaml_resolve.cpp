#include "core/src/serial/yaml_resolve.h"

#include <charconv>
#include <limits>

namespace tessaly::serial::yaml {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool all_of(std::string_view s, bool (*pred)(char)) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!pred(c)) return false;
  }
  return true;
}

bool is_hex(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_oct(char c) {
  return c >= '0' && c <= '7';
}
bool is_bin(char c) {
  return c == '0' || c == '1';
}

// [0-9]+(\.[0-9]*)? | \.[0-9]+, then ([eE][-+]?[0-9]+)?
bool is_decimal_float(std::string_view s) {
  std::size_t p = 0;
  std::size_t int_digits = 0;
  while (p < s.size() && is_digit(s[p])) ++p, ++int_digits;
  std::size_t frac_digits = 0;
  if (p < s.size() && s[p] == '.') {
    ++p;
    while (p < s.size() && is_digit(s[p])) ++p, ++frac_digits;
  }
  if (int_digits == 0 && frac_digits == 0) return false;
  if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
    ++p;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
    std::size_t exp_digits = 0;
    while (p < s.size() && is_digit(s[p])) ++p, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return p == s.size();
}

bool is_word(std::string_view s, std::string_view lower, std::string_view title,
             std::string_view upper) {
  return s == lower || s == title || s == upper;
}

template <class T>
bool parse_radix(std::string_view digits, int base, T& out) {
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out, base);
  return ec == std::errc() && ptr == digits.data() + digits.size();
}

}  // namespace

PlainForm plain_form(std::string_view s) {
  if (s.empty()) return PlainForm::Null;
  // Most texts start with a letter that no number, null or boolean starts with.
  char c0 = s[0];
  if (!(is_digit(c0) || c0 == '-' || c0 == '+' || c0 == '.' || c0 == '~' || c0 == 'n' ||
        c0 == 'N' || c0 == 't' || c0 == 'T' || c0 == 'f' || c0 == 'F')) {
    return PlainForm::String;
  }
  if (s == "~" || is_word(s, "null", "Null", "NULL")) return PlainForm::Null;
  if (is_word(s, "true", "True", "TRUE") || is_word(s, "false", "False", "FALSE")) {
    return PlainForm::Bool;
  }
  std::string_view body = s;
  if (body[0] == '-' || body[0] == '+') body.remove_prefix(1);
  if (body.empty()) return PlainForm::String;
  if (is_word(body, ".inf", ".Inf", ".INF")) return PlainForm::Float;
  if (is_word(s, ".nan", ".NaN", ".NAN")) return PlainForm::Float;
  if (body.size() > 2 && body[0] == '0') {
    std::string_view digits = body.substr(2);
    if (body[1] == 'x' && all_of(digits, is_hex)) return PlainForm::Int;
    if (body[1] == 'o' && all_of(digits, is_oct)) return PlainForm::Int;
    if (body[1] == 'b' && all_of(digits, is_bin)) return PlainForm::Int;
  }
  if (all_of(body, is_digit)) {
    return body.size() > 1 && body[0] == '0' ? PlainForm::LeadingZero : PlainForm::Int;
  }
  if (is_decimal_float(body)) return PlainForm::Float;
  return PlainForm::String;
}

Resolved resolve_plain(std::string_view s) {
  Resolved r;
  switch (plain_form(s)) {
    case PlainForm::Null:
      r.kind = Kind::Null;
      return r;
    case PlainForm::Bool:
      r.kind = Kind::Bool;
      r.b = s[0] == 't' || s[0] == 'T';
      return r;
    case PlainForm::String:
    case PlainForm::LeadingZero:
      return r;
    case PlainForm::Int: {
      bool negative = s[0] == '-';
      std::string_view body = s;
      if (s[0] == '-' || s[0] == '+') body.remove_prefix(1);
      int base = 10;
      if (body.size() > 2 && body[0] == '0' &&
          (body[1] == 'x' || body[1] == 'o' || body[1] == 'b')) {
        base = body[1] == 'x' ? 16 : body[1] == 'o' ? 8 : 2;
        body.remove_prefix(2);
      }
      std::uint64_t magnitude = 0;
      if (parse_radix(body, base, magnitude)) {
        if (!negative || magnitude == 0) {
          r.kind = Kind::Unsigned;
          r.u = magnitude;
          return r;
        }
        constexpr auto kMinMagnitude =
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
        if (magnitude <= kMinMagnitude) {
          r.kind = Kind::Signed;
          r.i = magnitude == kMinMagnitude ? std::numeric_limits<std::int64_t>::min()
                                           : -static_cast<std::int64_t>(magnitude);
          return r;
        }
      }
      if (base != 10) return r;  // beyond 64 bits: kept as text
      break;                     // a decimal beyond 64 bits reads as a float
    }
    case PlainForm::Float:
      break;
  }
  // Floats.
  bool negative = s[0] == '-';
  std::string_view body = s;
  if (s[0] == '-' || s[0] == '+') body.remove_prefix(1);
  if (body[0] == '.' && body.size() == 4 && (body[1] == 'i' || body[1] == 'I')) {
    r.kind = Kind::Float;
    r.f = negative ? -std::numeric_limits<double>::infinity()
                   : std::numeric_limits<double>::infinity();
    return r;
  }
  if (body[0] == '.' && body.size() == 4 && (body[1] == 'n' || body[1] == 'N')) {
    r.kind = Kind::Float;
    r.f = std::numeric_limits<double>::quiet_NaN();
    return r;
  }
  double v = 0;
  auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
  if (ec == std::errc::result_out_of_range) {
    // Too small rounds to zero; too large has no float and stays text.
    auto e = body.find_first_of("eE");
    bool tiny = e != std::string_view::npos
                    ? body.substr(e + 1).starts_with('-')
                    : body.substr(0, body.find('.')).find_first_not_of('0') == body.npos;
    if (!tiny) return r;
    v = 0;
  } else if (ec != std::errc() || ptr != body.data() + body.size()) {
    return r;
  }
  r.kind = Kind::Float;
  r.f = negative ? -v : v;
  return r;
}

Resolved resolve_scalar(std::string_view text, bool plain, std::string_view tag,
                        const char** mismatch) {
  if (mismatch) *mismatch = nullptr;
  if (tag.empty()) return plain ? resolve_plain(text) : Resolved{};
  const char* asked = nullptr;
  Resolved r;
  if (tag == "!") {
    asked = kNamedTag;
  } else if (tag.starts_with(kStandardTagPrefix)) {
    std::string_view name = tag.substr(kStandardTagPrefix.size());
    // A quoted or block scalar is text whatever its tag asks for.
    if (plain) r = resolve_plain(text);
    if (name == "null") {
      if (!plain || text.empty() || r.kind != Kind::Null) asked = "null";
    } else if (name == "bool") {
      if (!plain || r.kind != Kind::Bool) asked = "a boolean";
    } else if (name == "int") {
      if (!plain || (r.kind != Kind::Unsigned && r.kind != Kind::Signed)) asked = "an integer";
    } else if (name == "float") {
      if (plain && r.kind == Kind::Unsigned) {
        r.f = static_cast<double>(r.u);
        r.kind = Kind::Float;
      } else if (plain && r.kind == Kind::Signed) {
        r.f = static_cast<double>(r.i);
        r.kind = Kind::Float;
      } else if (!plain || r.kind != Kind::Float) {
        asked = "a float";
      }
    } else if (name == "seq") {
      asked = "a sequence";
    } else if (name == "map") {
      asked = "a map";
    } else {
      r = Resolved{};  // str, timestamp, binary and the rest: text
    }
  }
  // Local and foreign tags: text.
  if (asked) {
    if (mismatch) *mismatch = asked;
    return {};
  }
  return r;
}

const char* collection_mismatch(std::string_view tag, bool sequence) {
  if (tag == "!") return kNamedTag;
  if (!tag.starts_with(kStandardTagPrefix)) return nullptr;
  std::string_view name = tag.substr(kStandardTagPrefix.size());
  if (name == "seq") return sequence ? nullptr : "a sequence";
  if (name == "map") return sequence ? "a map" : nullptr;
  if (name == "str" || name == "binary" || name == "timestamp") return "a string";
  if (name == "null") return "null";
  if (name == "bool") return "a boolean";
  if (name == "int") return "an integer";
  if (name == "float") return "a float";
  return nullptr;  // set, omap, pairs and others: kept
}

}  // namespace tessaly::serial::yaml
