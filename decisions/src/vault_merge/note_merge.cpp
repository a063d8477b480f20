#include "decisions/src/vault_merge/note_merge.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <array>
#include <cmath>
#include <limits>

#include "core/src/serial/rfc3339.h"
#include "core/src/serial/yaml.h"
#include "core/src/serial/yaml_resolve.h"
#include "core/src/text/white_space.h"

namespace tessaly::decisions::vault_merge {
namespace {

using serial::Kind;
using serial::YamlValue;

struct SplitNote {
  std::optional<YamlValue> frontmatter;  // a mapping, or none
  std::string body;
};

SplitNote split_note_for_merge(std::string_view text) {
  if (text.size() >= 4 && text.starts_with("---\n")) {
    const std::string_view rest = text.substr(4);
    const auto close = rest.find("\n---");
    if (close != std::string_view::npos) {
      std::string_view body = rest.substr(close + 4);
      if (body.starts_with('\n')) body.remove_prefix(1);
      try {
        auto value = serial::read_yaml<YamlValue>(rest.substr(0, close));
        if (value.is_mapping()) return {std::move(value), std::string(body)};
      } catch (const std::exception&) {
        // Not YAML: the note counts as having no front matter.
      }
    }
  }
  return {std::nullopt, std::string(text)};
}

// Standard tags are resolved into the value's kind, so only other tags
// (local ones such as "!done") set values apart.
std::string_view own_tag(const YamlValue& v) {
  const std::string& tag = v.tag();
  if (tag.starts_with("!!") || tag.starts_with(serial::yaml::kStandardTagPrefix)) return {};
  return tag;
}

bool same_value(const YamlValue& a, const YamlValue& b);

bool same_scalar(const YamlValue& a, const YamlValue& b) {
  const auto ra = serial::yaml::resolve_scalar(a.scalar(), a.is_plain(), a.tag());
  const auto rb = serial::yaml::resolve_scalar(b.scalar(), b.is_plain(), b.tag());
  if (ra.kind != rb.kind) return false;
  switch (ra.kind) {
    case Kind::Null:
      return true;
    case Kind::Bool:
      return ra.b == rb.b;
    case Kind::Unsigned:
      return ra.u == rb.u;
    case Kind::Signed:
      return ra.i == rb.i;
    case Kind::Float:
      return (std::isnan(ra.f) && std::isnan(rb.f)) || ra.f == rb.f;
    default:
      return a.scalar() == b.scalar();
  }
}

bool same_value(const YamlValue& a, const YamlValue& b) {
  if (a.type() != b.type() || own_tag(a) != own_tag(b)) return false;
  if (a.is_scalar()) return same_scalar(a, b);
  if (a.is_sequence()) {
    const auto& x = a.items();
    const auto& y = b.items();
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (!same_value(x[i], y[i])) return false;
    }
    return true;
  }
  if (a.entries().size() != b.entries().size()) return false;
  for (const auto& [key, value] : a.entries()) {
    const YamlValue* other = b.find(key);
    if (other == nullptr || !same_value(value, *other)) return false;
  }
  return true;
}

// Missing equals only missing.
bool same_field(const YamlValue* a, const YamlValue* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return same_value(*a, *b);
}

std::optional<std::string> string_of(const YamlValue* v) {
  if (v == nullptr) return std::nullopt;
  return v->as_string();
}

std::size_t trimmed_length(const YamlValue* v) {
  const auto s = string_of(v);
  return s ? text::trim_white_space(*s).size() : 0;
}

struct FieldGroup {
  std::string_view name;
  std::string_view timestamp;
  std::vector<std::string_view> members;
};

const std::array<FieldGroup, 2>& field_groups() {
  static const std::array<FieldGroup, 2> groups{{
      {"caption",
       "captioned_at",
       {"caption", "captioned_at", "caption_model", "caption_error", "caption_retry_after",
        "caption_fetch_attempts", "caption_source"}},
      {"transcription",
       "transcribed_at",
       {"transcription", "transcribed_at", "transcription_language", "transcription_translated",
        "transcription_error", "transcription_partial", "transcription_elapsed_secs",
        "transcription_coverage_secs", "transcription_accepted", "duration_secs",
        "source_file_xxhash", "title"}},
  }};
  return groups;
}

// The text of the section that follows the first `heading` in the body, up
// to the next "## " heading, trimmed.
bool has_section_text(std::string_view body, std::string_view heading) {
  const auto at = body.find(heading);
  if (at == std::string_view::npos) return false;
  std::string_view rest = body.substr(at + heading.size());
  std::string joined;
  bool first = true;
  while (true) {
    const auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with("## ")) break;
    if (!first) joined += '\n';
    joined += line;
    first = false;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return !text::trim_white_space(joined).empty();
}

bool group_has_content(const FieldGroup& group, const YamlValue& fm, std::string_view body) {
  if (trimmed_length(fm.find(group.name)) > 0) return true;
  if (group.name != "transcription") return false;
  return has_section_text(body, "## Transcription") ||
         has_section_text(body, "## Audio Transcription");
}

bool is_index_computed_field(std::string_view kind, std::string_view key) {
  if (kind == "events") return true;
  static constexpr std::array<std::string_view, 12> keys{
      "members",        "date_end",        "subtitle",        "last_seen",
      "first_seen",     "date_start",      "confidence",      "photo_count",
      "co_occurs_with", "memory_category", "source_evidence", "best_photo_uuid"};
  for (auto k : keys) {
    if (k == key) return true;
  }
  return false;
}

bool is_one_of(std::string_view key, std::initializer_list<std::string_view> names) {
  for (auto n : names) {
    if (n == key) return true;
  }
  return false;
}

double as_measurement(const YamlValue* v) {
  if (v != nullptr && v->is_scalar()) {
    const auto r = serial::yaml::resolve_scalar(v->scalar(), v->is_plain(), v->tag());
    switch (r.kind) {
      case Kind::Unsigned:
        return static_cast<double>(r.u);
      case Kind::Signed:
        return static_cast<double>(r.i);
      case Kind::Float:
        return r.f;
      default:
        break;
    }
  }
  return std::numeric_limits<double>::lowest();
}

std::string yaml_text(const YamlValue& v) {
  try {
    return std::string(text::trim_white_space(serial::write_yaml(v)));
  } catch (const std::exception&) {
    return {};
  }
}

enum class Side { ours, theirs };

// What the key rules decided for one key.
struct Choice {
  const YamlValue* value = nullptr;  // none drops the key
  std::optional<YamlValue> made;     // a value built anew (a union)
  std::string reason;
};

std::optional<Choice> key_rule(std::string_view key, std::string_view path, const YamlValue* o,
                               const YamlValue* t) {
  if (key == "lock") return Choice{nullptr, {}, "transient, dropped"};
  if (is_one_of(key, {"error", "caption_error", "transcription_error", "transcription_partial"})) {
    return Choice{o, {}, "diagnostic: this Mac's own"};
  }
  if (is_one_of(key, {"status", "audio_status", "visual_status"})) {
    const auto so = string_of(o);
    const auto st = string_of(t);
    if (status_rank(st) > status_rank(so)) return Choice{t, {}, "status rank: theirs"};
    return Choice{o, {}, "status rank: ours"};
  }
  if (key == "ocr_text") {
    return Choice{trimmed_length(t) > trimmed_length(o) ? t : o, {}, "longer OCR text wins"};
  }
  if (is_one_of(key, {"photo_uuid", "source_file", "local_identifier"})) {
    return Choice{o, {}, "per-device: this Mac keeps its own"};
  }
  if (is_one_of(key, {"captured_at", "md_created_at", "original_captured_at"})) {
    const int r = is_later_timestamp(string_of(o), string_of(t));
    const YamlValue* keep = r == 1 ? t : r == 0 ? o : (o != nullptr ? o : t);
    return Choice{keep, {}, "earliest wins"};
  }
  if (key == "duration_secs") {
    return Choice{as_measurement(o) < as_measurement(t) ? t : o, {}, "larger measurement wins"};
  }
  if (is_one_of(key, {"last_synced_at", "reviewed_at"})) {
    const int r = is_later_timestamp(string_of(o), string_of(t));
    const YamlValue* keep = r == 1 ? o : r == 0 ? t : (o != nullptr ? o : t);
    return Choice{keep, {}, "newest wins"};
  }
  if (is_one_of(key, {"people", "albums", "life_domains", "visible_life_assets"})) {
    YamlValue::Items united;
    for (const YamlValue* side : {o, t}) {
      if (side == nullptr || !side->is_sequence()) continue;
      for (const auto& item : side->items()) {
        bool present = false;
        for (const auto& u : united) present = present || same_value(u, item);
        if (!present) united.push_back(item);
      }
    }
    return Choice{nullptr, YamlValue::sequence(std::move(united)), "union of both"};
  }
  const auto kind = entity_kind_of_path(path);
  if (!kind) return std::nullopt;
  if (key == "name" && *kind == "groups") {
    const auto so = string_of(o);
    const auto st = string_of(t);
    if (so && st && is_generated_group_name(*so) && is_generated_group_name(*st)) {
      return Choice{o, {}, "both are generated group names: this Mac's own"};
    }
  }
  if (is_index_computed_field(*kind, key)) {
    return Choice{o,
                  {},
                  fmt::format("computed for the {} entity from this Mac's index: this Mac's own; "
                              "the next pass writes it again",
                              *kind)};
  }
  return std::nullopt;
}

MergeOutcome conflict(std::string text, std::vector<MergeDecision> decisions) {
  return {MergeKind::conflict, std::move(text), std::move(decisions)};
}

}  // namespace

int is_later_timestamp(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (!a || !b) return 2;
  const auto ia = serial::parse_rfc3339_instant(*a);
  const auto ib = serial::parse_rfc3339_instant(*b);
  if (ia && ib) return *ia > *ib ? 1 : 0;
  return *a > *b ? 1 : 0;
}

int status_rank(std::optional<std::string_view> status) {
  if (!status) return 0;
  if (*status == "done") return 5;
  if (*status == "not_applicable") return 4;
  if (*status == "pending") return 3;
  if (*status == "cancelled") return 2;
  if (*status == "failed") return 1;
  return 0;
}

bool is_generated_group_name(std::string_view name) {
  while (name.ends_with(" (family)")) name.remove_suffix(9);
  while (name.ends_with(" (colleagues)")) name.remove_suffix(13);
  const auto plus = name.rfind(" + ");
  if (plus == std::string_view::npos) return false;
  std::string_view rest = name.substr(plus + 3);
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  return digits > 0 && rest.substr(digits) == " others";
}

std::optional<std::string> entity_kind_of_path(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto slash = path.find('/', start);
    parts.push_back(path.substr(start, slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (parts.size() != 4 || parts[0] != "Registry" || !parts[3].ends_with(".md")) {
    return std::nullopt;
  }
  if (!is_one_of(parts[2], {"people", "places", "events", "groups"})) return std::nullopt;
  return std::string(parts[2]);
}

MergeOutcome merge_frontmatter_fields(std::string_view path,
                                      std::optional<std::string_view> ancestor,
                                      std::string_view ours, std::string_view theirs) {
  std::vector<MergeDecision> decisions;
  const auto record = [&](std::string_view field, std::string reason) {
    decisions.push_back({std::string(field), std::move(reason)});
  };

  if (ours == theirs) return {MergeKind::clean, std::string(ours), {}};
  // Mirrors each Mac writes for itself: this Mac's copy is rewritten within seconds anyway.
  for (std::string_view mirror : {"Notes/status/", "Notes/transcriptions/", "Notes/questions/"}) {
    if (path.starts_with(mirror)) {
      record("file", "mirror-derived: this Mac's copy, regenerated within seconds anyway");
      return {MergeKind::clean, std::string(ours), std::move(decisions)};
    }
  }

  const SplitNote o_note = split_note_for_merge(ours);
  const SplitNote t_note = split_note_for_merge(theirs);
  if (!o_note.frontmatter || !t_note.frontmatter) {
    return conflict(
        fmt::format("{}: both Macs changed the text and git could not merge the lines", path), {});
  }
  const YamlValue& o_fm = *o_note.frontmatter;
  const YamlValue& t_fm = *t_note.frontmatter;
  YamlValue b_fm = YamlValue::mapping();
  std::string b_body;
  if (ancestor) {
    SplitNote b_note = split_note_for_merge(*ancestor);
    if (b_note.frontmatter) b_fm = std::move(*b_note.frontmatter);
    b_body = std::move(b_note.body);
  }

  std::vector<std::string> keys;
  for (const auto* fm : {&o_fm, &t_fm}) {
    for (const auto& [key, value] : fm->entries()) {
      bool listed = false;
      for (const auto& k : keys) listed = listed || k == key;
      if (!listed) keys.push_back(key);
    }
  }

  // Groups of fields that belong together are decided whole.
  struct GroupWin {
    const FieldGroup* group;
    Side winner;
  };
  std::vector<GroupWin> group_wins;
  for (const auto& group : field_groups()) {
    bool all_equal = true;
    for (auto member : group.members) {
      all_equal = all_equal && same_field(o_fm.find(member), t_fm.find(member));
    }
    if (all_equal) continue;
    const bool o_has = group_has_content(group, o_fm, o_note.body);
    const bool t_has = group_has_content(group, t_fm, t_note.body);
    if (!o_has && !t_has) continue;
    Side winner;
    std::string reason;
    if (o_has != t_has) {
      winner = o_has ? Side::ours : Side::theirs;
      reason = o_has ? "content beats none: ours" : "content beats none: theirs";
    } else {
      const auto ots = string_of(o_fm.find(group.timestamp));
      const auto tts = string_of(t_fm.find(group.timestamp));
      if (ots && tts) {
        winner = is_later_timestamp(ots, tts) == 1 ? Side::ours : Side::theirs;
        reason =
            fmt::format("newer {}: {}", group.timestamp, winner == Side::ours ? "ours" : "theirs");
      } else {
        winner = trimmed_length(o_fm.find(group.name)) >= trimmed_length(t_fm.find(group.name))
                     ? Side::ours
                     : Side::theirs;
        reason = winner == Side::ours ? "no timestamp; longer content: ours"
                                      : "no timestamp; longer content: theirs";
      }
    }
    group_wins.push_back({&group, winner});
    record(group.name, std::move(reason));
  }
  const auto decided_group_of = [&](std::string_view key) -> const GroupWin* {
    for (const auto& win : group_wins) {
      for (auto member : win.group->members) {
        if (member == key) return &win;
      }
    }
    return nullptr;
  };

  YamlValue::Entries merged;
  const auto keep = [&](const std::string& key, const YamlValue* value) {
    if (value != nullptr) merged.emplace_back(key, *value);
  };
  std::vector<std::string> field_conflicts;
  for (const auto& key : keys) {
    const YamlValue* o = o_fm.find(key);
    const YamlValue* t = t_fm.find(key);
    const YamlValue* b = b_fm.find(key);
    if (o != nullptr && t != nullptr && same_value(*o, *t)) {
      keep(key, o);
      continue;
    }
    if (o == nullptr && t == nullptr) continue;
    if (const GroupWin* win = decided_group_of(key)) {
      keep(key, win->winner == Side::ours ? o : t);
      continue;
    }
    if (b == nullptr && t == nullptr) {
      keep(key, o);
      record(key, "only ours changed");
      continue;
    }
    if (b == nullptr && o == nullptr) {
      keep(key, t);
      record(key, "only theirs changed");
      continue;
    }
    if (b != nullptr && same_field(o, b)) {
      keep(key, t);
      record(key, "only theirs changed");
      continue;
    }
    if (b != nullptr && same_field(t, b)) {
      keep(key, o);
      record(key, "only ours changed");
      continue;
    }
    if (auto choice = key_rule(key, path, o, t)) {
      if (choice->made) {
        merged.emplace_back(key, std::move(*choice->made));
      } else {
        keep(key, choice->value);
      }
      record(key, std::move(choice->reason));
      continue;
    }
    if (t == nullptr) {
      keep(key, o);
      record(key, "content beats none: ours");
    } else if (o == nullptr) {
      keep(key, t);
      record(key, "content beats none: theirs");
    } else {
      field_conflicts.push_back(fmt::format("`{}` changed on both Macs: ours={} theirs={}", key,
                                            yaml_text(*o), yaml_text(*t)));
    }
  }
  if (!field_conflicts.empty()) {
    return conflict(fmt::format("{}: {}", path, fmt::join(field_conflicts, "; ")),
                    std::move(decisions));
  }

  std::string_view body;
  if (o_note.body == t_note.body) {
    body = o_note.body;
  } else if (o_note.body == b_body) {
    body = t_note.body;
    record("body", "only theirs changed");
  } else if (t_note.body == b_body) {
    body = o_note.body;
    record("body", "only ours changed");
  } else if (!group_wins.empty()) {
    const GroupWin& first = group_wins.front();
    const bool ours_wins = first.winner == Side::ours;
    body = ours_wins ? o_note.body : t_note.body;
    record("body", fmt::format("follows the {} group: {}", first.group->name,
                               ours_wins ? "ours" : "theirs"));
  } else {
    return conflict(fmt::format("{}: both Macs changed the text below the frontmatter and no "
                                "derived fact decides it",
                                path),
                    std::move(decisions));
  }

  std::string frontmatter;
  try {
    frontmatter = serial::write_yaml(YamlValue::mapping(std::move(merged)));
  } catch (const std::exception&) {
    frontmatter.clear();
  }
  return {MergeKind::clean, fmt::format("---\n{}---\n{}", frontmatter, body), std::move(decisions)};
}

}  // namespace tessaly::decisions::vault_merge
