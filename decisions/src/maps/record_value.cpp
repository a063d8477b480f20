#include "decisions/src/maps/record_value.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>

#include "decisions/src/frontmatter/fields.h"

namespace tessaly::decisions::maps {
namespace {

constexpr std::array<std::string_view, 4> kValueWords = {"free", "paying", "commercial", "unknown"};

std::string join(std::span<const std::string_view> words) {
  std::string out;
  for (auto w : words) {
    if (!out.empty()) out += ", ";
    out += w;
  }
  return out;
}

// A decimal floating-point number, all of the text: an optional sign, digits
// with an optional fraction and exponent, or "inf", "infinity" and "nan".
std::optional<double> parse_number(std::string_view s) {
  if (s.starts_with('+') && !(s.size() > 1 && (s[1] == '+' || s[1] == '-'))) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  double value = 0;
  auto [end, ec] =
      std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string read_choice_field(const MapRecord& record, std::string_view key,
                              std::span<const std::string_view> allowed,
                              std::optional<std::string_view> default_word,
                              std::vector<Problem>& problems) {
  auto word = frontmatter::frontmatter_field(record.text, key);
  if (!word) {
    if (default_word) return std::string(*default_word);
    problems.push_back({record.path, fmt::format("no `{}`", key)});
    return "unknown";
  }
  for (auto a : allowed) {
    if (a == *word) return *word;
  }
  problems.push_back(
      {record.path, fmt::format("`{}: {}` is not one of {}", key, *word, join(allowed))});
  return "unknown";
}

RecordValue read_record_value(const MapRecord& record, std::vector<Problem>& problems) {
  RecordValue out;
  out.value = read_choice_field(record, "value", kValueWords, "unknown", problems);
  if (auto amount = frontmatter::frontmatter_field(record.text, "amount")) {
    std::string digits;
    for (char c : *amount) {
      if (c != '_') digits += c;
    }
    out.amount = parse_number(digits);
    if (!out.amount) {
      problems.push_back({record.path, fmt::format("`amount: {}` is not a number", *amount)});
    }
  }
  if ((out.value == "paying" || out.value == "commercial") && !out.amount) {
    problems.push_back({record.path, fmt::format("`value: {}` with no `amount`", out.value)});
  }
  out.plan = frontmatter::frontmatter_field(record.text, "plan");
  out.currency = frontmatter::frontmatter_field(record.text, "currency");
  out.per = frontmatter::frontmatter_field(record.text, "per");
  return out;
}

}  // namespace tessaly::decisions::maps
