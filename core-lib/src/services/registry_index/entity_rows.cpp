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
#include "core-lib/src/services/registry_index/period_close_docs.h"
#include "core-lib/src/services/registry_index/registry_row.h"
#include "core-lib/src/services/registry_index/yaml_fields.h"
#include "core/src/error.h"
#include "core/src/log.h"
#include "core/src/serial/yaml.h"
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

std::optional<bool> bool_field(const YamlValue& fm, std::string_view key) {
  const YamlValue* v = fm.find(key);
  if (!v || !v->is_scalar()) return std::nullopt;
  const auto r = resolved_scalar(*v);
  if (r.kind != serial::Kind::Bool) return std::nullopt;
  return r.b;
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

}  // namespace

std::optional<EntityRow> read_entity_row(const fs::path& path, std::string_view missing_type) {
  const std::string text = with_context("Failed to read entity file: " + path.string(), [&] {
    // A pipe under a note's name would never end.
    check_readable_note(path);
    return notes::read_note_file(path);
  });
  const auto parts = notes::extract_frontmatter(text);
  const YamlValue fm = with_context("Failed to parse YAML frontmatter in " + path.string(),
                                    [&] { return serial::read_yaml<YamlValue>(parts.yaml); });
  const YamlValue empty = YamlValue::mapping();
  const YamlValue& fields = fm.is_mapping() ? fm : empty;

  const auto slug = text_field(fields, "slug");
  if (!slug || slug->empty()) return std::nullopt;
  EntityRow row;
  row.slug = *slug;
  row.entity_type = text_field(fields, "entity_type").value_or(std::string(missing_type));
  row.name = text_field(fields, "name").value_or("");
  if (row.entity_type == "question") {
    if (const auto q = text_field(fields, "question")) {
      const auto trimmed = text::trim_white_space(*q);
      if (!trimmed.empty()) row.name = std::string(trimmed);
    }
    row.status = text_field(fields, "status").value_or("open");
  }
  const auto [start_key, end_key] = date_fields(row.entity_type);
  if (start_key) {
    row.date_start = text_field(fields, start_key);
    row.date_end = text_field(fields, end_key);
  }
  row.confidence = text_field(fields, "confidence");
  if (const YamlValue* members = fields.find("members");
      row.entity_type == "group" && members && members->is_sequence()) {
    std::string joined;
    bool first = true;
    for (const auto& m : members->items()) {
      const auto entry = m.as_string();
      if (!entry) continue;
      if (!first) joined += ',';
      joined += *entry;
      first = false;
    }
    row.related_people = joined;
  }
  for (const char* key : {"photo_count", "asset_count", "visit_count"}) {
    if (const auto n = integer_field(fields, key); n && *n >= 0) {
      row.asset_count = *n;
      break;
    }
  }
  row.is_me = row.entity_type == "person" && bool_field(fields, "is_me").value_or(false);
  row.best_photo_uuid = text_field(fields, "best_photo_uuid");
  return row;
}

const char* const kInsertEntitySql =
    "INSERT OR REPLACE INTO entities (file_path, entity_type, name, slug, date_start, date_end, "
    "confidence, related_people, asset_count, file_mtime, indexed_at, status, is_me, "
    "best_photo_uuid, identity_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
    "datetime('now'), ?11, ?12, ?13, ?14)";

void bind_entity_row(SQLite::Statement& insert, const fs::path& path, const EntityRow& row,
                     const std::optional<std::string>& identity_id) {
  insert.bind(1, text::lossy_utf8(path.string()));
  insert.bind(2, row.entity_type);
  insert.bind(3, row.name);
  insert.bind(4, row.slug);
  bind_optional_text(insert, 5, row.date_start);
  bind_optional_text(insert, 6, row.date_end);
  bind_optional_text(insert, 7, row.confidence);
  bind_optional_text(insert, 8, row.related_people);
  insert.bind(9, static_cast<int64_t>(row.asset_count));
  if (const auto mtime = file_mtime_seconds(path)) {
    insert.bind(10, static_cast<int64_t>(*mtime));
  } else {
    insert.bind(10);
  }
  bind_optional_text(insert, 11, row.status);
  insert.bind(12, row.is_me ? 1 : 0);
  bind_optional_text(insert, 13, row.best_photo_uuid);
  bind_optional_text(insert, 14, identity_id);
}

void index_entity_file(RegistryIndex& index, const fs::path& path) {
  const auto row = read_entity_row(path, "unknown");
  if (!row) return;
  const auto identity = first_folder_below(path, index.registry_folder());
  auto locked = index.lock();
  SQLite::Statement insert(locked.db(), kInsertEntitySql);
  bind_entity_row(insert, path, *row, identity);
  insert.exec();
}

WatchedChanges apply_watched_changes(const std::vector<fs::path>& changed,
                                     const std::vector<fs::path>& removed,
                                     const std::optional<fs::path>& bookkeeping_folder,
                                     RegistryIndex& index) {
  WatchedChanges out;
  auto is_bookkeeping = [&](const fs::path& p) {
    return bookkeeping_folder && is_path_inside(p, *bookkeeping_folder);
  };
  for (const auto& path : changed) {
    try {
      if (is_bookkeeping(path)) {
        out.bookkeeping_changed = true;
        reindex_period_close_file(index, path);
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
