#include "core-lib/src/services/registry_index/entity_rows.h"

#include <SQLiteCpp/Statement.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <system_error>

#include "core-lib/src/notes/asset_note.h"
#include "core-lib/src/services/registry_index/file_times.h"
#include "core-lib/src/services/registry_index/item_writes.h"
#include "core-lib/src/services/registry_index/note_paths.h"
#include "core/src/error.h"
#include "core/src/log.h"
#include "core/src/serial/yaml.h"
#include "core/src/serial/yaml_resolve.h"
#include "core/src/serial/yaml_value.h"
#include "core/src/text/utf8.h"
#include "core/src/text/white_space.h"

namespace tessaly::services::registry_index {
namespace fs = std::filesystem;
using serial::YamlValue;

namespace {

auto logger() {
  return log::get("tessaly::services::registry_index");
}

serial::yaml::Resolved resolved(const YamlValue& v) {
  return serial::yaml::resolve_scalar(v.scalar(), v.is_plain(), v.tag());
}

std::optional<std::string> text_field(const YamlValue& fm, std::string_view key) {
  const YamlValue* v = fm.find(key);
  if (!v) return std::nullopt;
  return v->as_string();
}

std::optional<bool> bool_field(const YamlValue& fm, std::string_view key) {
  const YamlValue* v = fm.find(key);
  if (!v || !v->is_scalar()) return std::nullopt;
  const auto r = resolved(*v);
  if (r.kind != serial::Kind::Bool) return std::nullopt;
  return r.b;
}

std::optional<std::int64_t> count_field(const YamlValue& fm, std::string_view key) {
  const YamlValue* v = fm.find(key);
  if (!v || !v->is_scalar()) return std::nullopt;
  const auto r = resolved(*v);
  if (r.kind == serial::Kind::Unsigned && r.u <= INT64_MAX) return static_cast<std::int64_t>(r.u);
  if (r.kind == serial::Kind::Signed && r.i >= 0) return r.i;
  return std::nullopt;
}

// The two front-matter fields that date each kind of entity.
std::pair<const char*, const char*> date_fields(const std::string& type) {
  if (type == "era" || type == "event") return {"date_start", "date_end"};
  if (type == "place") return {"first_visit", "last_visit"};
  if (type == "person" || type == "device" || type == "group") return {"first_seen", "last_seen"};
  if (type == "source") return {"date_range_start", "date_range_end"};
  if (type == "question") return {"asked_at", "answered_at"};
  return {nullptr, nullptr};
}

void bind_optional(SQLite::Statement& q, int i, const std::optional<std::string>& v) {
  if (v) {
    q.bind(i, *v);
  } else {
    q.bind(i);
  }
}

}  // namespace

void index_entity_file(RegistryIndex& index, const fs::path& path) {
  const std::string text = with_context("Failed to read entity file: " + path.string(),
                                        [&] { return notes::read_note_file(path); });
  const auto parts = notes::extract_frontmatter(text);
  const YamlValue fm = with_context("Failed to parse YAML frontmatter in " + path.string(),
                                    [&] { return serial::read_yaml<YamlValue>(parts.yaml); });
  const YamlValue empty = YamlValue::mapping();
  const YamlValue& fields = fm.is_mapping() ? fm : empty;

  const auto slug = text_field(fields, "slug");
  if (!slug || slug->empty()) return;
  const std::string type = text_field(fields, "entity_type").value_or("unknown");
  std::string name = text_field(fields, "name").value_or("");
  std::optional<std::string> status;
  if (type == "question") {
    if (const auto q = text_field(fields, "question")) {
      const auto trimmed = text::trim_white_space(*q);
      if (!trimmed.empty()) name = std::string(trimmed);
    }
    status = text_field(fields, "status").value_or("open");
  }
  const auto [start_key, end_key] = date_fields(type);
  const auto date_start = start_key ? text_field(fields, start_key) : std::nullopt;
  const auto date_end = end_key ? text_field(fields, end_key) : std::nullopt;
  std::optional<std::string> related_people;
  if (const YamlValue* members = fields.find("members");
      type == "group" && members && members->is_sequence()) {
    std::string joined;
    bool first = true;
    for (const auto& m : members->items()) {
      const auto entry = m.as_string();
      if (!entry) continue;
      if (!first) joined += ',';
      joined += *entry;
      first = false;
    }
    related_people = joined;
  }
  std::int64_t asset_count = 0;
  for (const char* key : {"photo_count", "asset_count", "visit_count"}) {
    if (const auto n = count_field(fields, key)) {
      asset_count = *n;
      break;
    }
  }
  const bool is_me = type == "person" && bool_field(fields, "is_me").value_or(false);
  const auto mtime = file_mtime_seconds(path);

  auto locked = index.lock();
  SQLite::Statement q(locked.db(),
                      "INSERT OR REPLACE INTO entities (file_path, entity_type, name, slug, "
                      "date_start, date_end, confidence, related_people, asset_count, file_mtime, "
                      "indexed_at, status, is_me, best_photo_uuid, identity_id) VALUES (?1, ?2, "
                      "?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, datetime('now'), ?11, ?12, ?13, ?14)");
  q.bind(1, text::lossy_utf8(path.string()));
  q.bind(2, type);
  q.bind(3, name);
  q.bind(4, *slug);
  bind_optional(q, 5, date_start);
  bind_optional(q, 6, date_end);
  bind_optional(q, 7, text_field(fields, "confidence"));
  bind_optional(q, 8, related_people);
  q.bind(9, static_cast<int64_t>(asset_count));
  if (mtime) {
    q.bind(10, static_cast<int64_t>(*mtime));
  } else {
    q.bind(10);
  }
  bind_optional(q, 11, status);
  q.bind(12, is_me ? 1 : 0);
  bind_optional(q, 13, text_field(fields, "best_photo_uuid"));
  bind_optional(q, 14, first_folder_below(path, index.registry_folder()));
  q.exec();
}

WatchedChanges apply_watched_changes(const std::vector<fs::path>& changed,
                                     const std::vector<fs::path>& removed,
                                     const std::optional<fs::path>& bookkeeping_folder,
                                     RegistryIndex& index,
                                     const PeriodCloseIndexer& index_document) {
  WatchedChanges out;
  auto is_bookkeeping = [&](const fs::path& p) {
    return bookkeeping_folder && is_path_inside(p, *bookkeeping_folder);
  };
  for (const auto& path : changed) {
    try {
      if (is_bookkeeping(path)) {
        out.bookkeeping_changed = true;
        index_document(index, path);
      } else {
        out.questions_changed = true;
        index_entity_file(index, path);
      }
    } catch (const std::exception& e) {
      logger()->warn("Watcher: failed to index {}: {}", path.string(), e.what());
    }
  }
  for (const auto& path : removed) {
    try {
      if (is_bookkeeping(path)) {
        out.bookkeeping_changed = true;
        delete_period_close_rows(index, path);
      } else {
        out.questions_changed = true;
        delete_entity_row(index, path);
      }
    } catch (const std::exception& e) {
      logger()->warn("Watcher: failed to remove {}: {}", path.string(), e.what());
    }
  }
  return out;
}

}  // namespace tessaly::services::registry_index
