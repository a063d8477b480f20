#include "core-lib/src/services/registry_index/entity_pass.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "core-lib/src/notes/asset_note.h"
#include "core-lib/src/services/registry_index/file_times.h"
#include "core/src/log.h"
#include "core/src/serial/yaml.h"
#include "core/src/serial/yaml_resolve.h"
#include "core/src/text/white_space.h"

namespace tessaly::services::registry_index {
namespace {

namespace fs = std::filesystem;
using serial::Kind;
using serial::YamlValue;

auto logger() {
  return log::get("tessaly::services::registry_index");
}

constexpr std::array<std::string_view, 9> kTypeFolders = {"people",    "places",  "sources",
                                                          "eras",      "groups",  "narratives",
                                                          "questions", "devices", "events"};

serial::yaml::Resolved resolved(const YamlValue& v) {
  return serial::yaml::resolve_scalar(v.scalar(), v.is_plain(), v.tag());
}

std::optional<std::string> text_of(const YamlValue& fm, std::string_view key) {
  const YamlValue* v = fm.find(key);
  if (!v) return std::nullopt;
  return v->as_string();
}

std::optional<std::int64_t> whole_non_negative(const YamlValue& fm, std::string_view key) {
  const YamlValue* v = fm.find(key);
  if (!v || !v->is_scalar()) return std::nullopt;
  auto r = resolved(*v);
  if (r.kind == Kind::Unsigned && r.u <= static_cast<std::uint64_t>(INT64_MAX)) {
    return static_cast<std::int64_t>(r.u);
  }
  if (r.kind == Kind::Signed && r.i >= 0) return r.i;
  return std::nullopt;
}

struct DateKeys {
  std::string_view start;
  std::string_view end;
};

std::optional<DateKeys> date_keys(std::string_view type) {
  if (type == "era" || type == "event") return DateKeys{"date_start", "date_end"};
  if (type == "place") return DateKeys{"first_visit", "last_visit"};
  if (type == "person" || type == "device" || type == "group") {
    return DateKeys{"first_seen", "last_seen"};
  }
  if (type == "source") return DateKeys{"date_range_start", "date_range_end"};
  if (type == "question") return DateKeys{"asked_at", "answered_at"};
  return std::nullopt;
}

void bind_text(SQLite::Statement& st, int index, const std::optional<std::string>& value) {
  if (value) {
    st.bind(index, *value);
  } else {
    st.bind(index);
  }
}

// The row values of one note, or nullopt when the note is skipped.
struct EntityRow {
  std::string entity_type;
  std::string name;
  std::string slug;
  std::optional<std::string> date_start, date_end, confidence, related_people, status,
      best_photo_uuid;
  std::int64_t asset_count = 0;
  bool is_me = false;
};

std::optional<EntityRow> entity_row(const fs::path& file) {
  std::string text;
  try {
    text = notes::read_note_file(file);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  YamlValue fm;
  try {
    auto parts = notes::extract_frontmatter(text);
    fm = serial::read_yaml<YamlValue>(parts.yaml);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  EntityRow row;
  auto slug = text_of(fm, "slug");
  if (!slug || slug->empty()) return std::nullopt;
  row.slug = std::move(*slug);
  row.entity_type = text_of(fm, "entity_type").value_or("");
  const bool question = row.entity_type == "question";
  if (question) {
    if (auto q = text_of(fm, "question")) row.name = std::string(text::trim_white_space(*q));
  }
  if (row.name.empty()) row.name = text_of(fm, "name").value_or("");
  if (auto keys = date_keys(row.entity_type)) {
    row.date_start = text_of(fm, keys->start);
    row.date_end = text_of(fm, keys->end);
  }
  row.confidence = text_of(fm, "confidence");
  if (row.entity_type == "group") {
    const YamlValue* members = fm.find("members");
    if (members && members->is_sequence()) {
      std::string joined;
      bool first = true;
      for (const auto& item : members->items()) {
        auto name = item.as_string();
        if (!name) continue;
        if (!first) joined += ',';
        joined += *name;
        first = false;
      }
      row.related_people = std::move(joined);
    }
  }
  for (std::string_view key : {"photo_count", "asset_count", "visit_count"}) {
    if (auto n = whole_non_negative(fm, key)) {
      row.asset_count = *n;
      break;
    }
  }
  if (question) row.status = text_of(fm, "status").value_or("open");
  if (row.entity_type == "person") {
    const YamlValue* me = fm.find("is_me");
    if (me && me->is_scalar()) {
      auto r = resolved(*me);
      row.is_me = r.kind == Kind::Bool && r.b;
    }
  }
  row.best_photo_uuid = text_of(fm, "best_photo_uuid");
  return row;
}

bool is_identity_folder(const fs::directory_entry& entry) {
  std::error_code ec;
  if (!entry.is_directory(ec)) return false;
  const std::string name = entry.path().filename().string();
  return !name.empty() && name.front() != '.' && name != "_unmapped";
}

// Deletes the rows whose note file is gone. Rows of notes that exist but no
// longer read keep their last good values: a note being edited must not
// vanish from look-ups.
void prune_missing(SQLite::Database& db) {
  std::vector<std::string> gone;
  SQLite::Statement paths(db, "SELECT file_path FROM entities");
  while (paths.executeStep()) {
    if (paths.getColumn(0).isNull()) continue;
    std::string path = paths.getColumn(0).getString();
    std::error_code ec;
    const auto st = fs::symlink_status(path, ec);
    if (st.type() == fs::file_type::not_found) gone.push_back(std::move(path));
  }
  if (gone.empty()) return;
  SQLite::Statement del(db, "DELETE FROM entities WHERE file_path = ?1");
  for (const auto& path : gone) {
    del.bind(1, path);
    del.exec();
    del.reset();
  }
  logger()->info("Removed {} entity rows whose notes are gone", gone.size());
}

}  // namespace

std::int32_t rebuild_entities(SQLite::Database& db, const fs::path& registry) {
  std::vector<fs::directory_entry> identities;
  {
    std::error_code ec;
    fs::directory_iterator it(registry, ec);
    // A registry that cannot be listed tells nothing about which notes are
    // gone, so nothing is pruned either.
    if (ec) return 0;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) return 0;
      identities.push_back(*it);
    }
  }
  std::optional<SQLite::Transaction> txn;
  try {
    if (sqlite3_get_autocommit(db.getHandle())) txn.emplace(db);
  } catch (const std::exception& e) {
    logger()->warn("Entity pass: could not begin a transaction: {}", e.what());
  }
  std::int32_t count = 0;
  try {
    SQLite::Statement insert(
        db,
        "INSERT OR REPLACE INTO entities (file_path, entity_type, name, slug, date_start, "
        "date_end, confidence, related_people, asset_count, file_mtime, indexed_at, status, "
        "is_me, best_photo_uuid, identity_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
        "datetime('now'), ?11, ?12, ?13, ?14)");
    for (const auto& identity : identities) {
      if (!is_identity_folder(identity)) continue;
      const std::string identity_id = identity.path().filename().string();
      for (std::string_view type : kTypeFolders) {
        const fs::path folder = identity.path() / type;
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) continue;
        fs::directory_iterator it(folder, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
          const fs::path& file = it->path();
          if (file.extension() != ".md") continue;
          auto row = entity_row(file);
          if (!row) continue;
          try {
            insert.bind(1, file.string());
            insert.bind(2, row->entity_type);
            insert.bind(3, row->name);
            insert.bind(4, row->slug);
            bind_text(insert, 5, row->date_start);
            bind_text(insert, 6, row->date_end);
            bind_text(insert, 7, row->confidence);
            bind_text(insert, 8, row->related_people);
            insert.bind(9, static_cast<std::int64_t>(row->asset_count));
            if (auto mtime = file_mtime_seconds(file)) {
              insert.bind(10, static_cast<std::int64_t>(*mtime));
            } else {
              insert.bind(10);
            }
            bind_text(insert, 11, row->status);
            insert.bind(12, row->is_me ? 1 : 0);
            bind_text(insert, 13, row->best_photo_uuid);
            insert.bind(14, identity_id);
            insert.exec();
          } catch (const std::exception&) {
            // One bad row never stops the pass.
          }
          insert.reset();
          insert.clearBindings();
          ++count;
        }
      }
    }
    prune_missing(db);
    if (txn) txn->commit();
  } catch (const std::exception& e) {
    logger()->warn("Entity pass failed: {}", e.what());
  }
  if (count > 0) logger()->info("Indexed {} entity files during rebuild", count);
  return count;
}

}  // namespace tessaly::services::registry_index
