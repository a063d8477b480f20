// The value fields of a growth-map record: what an account, place or piece
// of the market is worth to the business (`value`: free, paying, commercial
// or unknown) and, when it pays, how much (`amount`, `plan`, `currency`,
// `per`). Wrong fields add problems to the map check's list. Pure.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::decisions::maps {

// A record as the map check reads it.
struct MapRecord {
  std::string path;  // the record's file path
  std::string text;  // its note text
};

// An entry of the map check's problem list.
struct Problem {
  std::string path;
  std::string message;
  bool operator==(const Problem&) const = default;
};

struct RecordValue {
  std::string value;  // "free", "paying", "commercial" or "unknown"
  std::optional<double> amount;
  std::optional<std::string> plan;
  std::optional<std::string> currency;
  std::optional<std::string> per;
};

// Reads `key` as one of the allowed words (exact): absent gives the default,
// or the problem "no `{key}`" and "unknown" without one; another word gives
// the problem "`{key}: {word}` is not one of {allowed}" and "unknown".
std::string read_choice_field(const MapRecord& record, std::string_view key,
                              std::span<const std::string_view> allowed,
                              std::optional<std::string_view> default_word,
                              std::vector<Problem>& problems);

RecordValue read_record_value(const MapRecord& record, std::vector<Problem>& problems);

}  // namespace tessaly::decisions::maps
