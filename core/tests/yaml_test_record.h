// A small note record for the YAML tests: one field of each kind the note
// records use, list items with required texts, and the unknown keys kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/src/serial/yaml.h"

namespace tessaly::serial::yaml_test {

enum class Phase { Pending, Done, NotApplicable };

inline const EnumTable<Phase>& serial_enum(const Phase*) {
  static constexpr EnumEntry<Phase> entries[] = {
      {Phase::Pending, "pending", "Pending"},
      {Phase::Done, "done", "Done"},
      {Phase::NotApplicable, "not_applicable", "NotApplicable"}};
  static const EnumTable<Phase> table{"Phase", entries};
  return table;
}

struct Item {
  std::string ref_label;
  std::string file_path;
  std::vector<std::pair<std::string, YamlValue>> extra;
  bool operator==(const Item&) const = default;
};

inline const Schema<Item>& serial_schema(const Item*) {
  static const Schema<Item> s("Item", [](auto& s) {
    s.field("ref_label", &Item::ref_label).required();
    s.field("file_path", &Item::file_path).required();
    s.rest(&Item::extra);
  });
  return s;
}

struct Note {
  Phase status = Phase::Pending;
  std::optional<Phase> visual_status;
  std::optional<std::string> title;
  std::optional<bool> is_favorite;
  std::optional<double> duration_secs;
  std::optional<std::uint32_t> attempts;
  std::optional<std::int64_t> utc_offset;
  std::optional<TimePoint> transcribed_at;
  std::optional<std::vector<std::string>> people;
  std::optional<std::vector<Item>> items;
  std::vector<std::pair<std::string, YamlValue>> extra;
  bool operator==(const Note&) const = default;
};

inline const Schema<Note>& serial_schema(const Note*) {
  static const Schema<Note> s("Note", [](auto& s) {
    s.field("status", &Note::status).required();
    s.field("visual_status", &Note::visual_status).skip_if_empty();
    s.field("title", &Note::title).skip_if_empty();
    s.field("is_favorite", &Note::is_favorite).skip_if_empty();
    s.field("duration_secs", &Note::duration_secs).skip_if_empty();
    s.field("attempts", &Note::attempts).skip_if_empty();
    s.field("utc_offset", &Note::utc_offset).skip_if_empty();
    s.field("transcribed_at", &Note::transcribed_at).skip_if_empty();
    s.field("people", &Note::people).skip_if_empty();
    s.field("items", &Note::items).skip_if_empty();
    s.rest(&Note::extra);
  });
  return s;
}

}  // namespace tessaly::serial::yaml_test
