// The schema step. Every statement is conditional and every migration looks
// before it acts, so the step runs on every open. Columns added to older
// files are looked up first and added only when missing: an ALTER that fails
// is then a real failure (a lock, a damaged file), never "already there".
#include "core-lib/src/services/registry_index/schema.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "core-lib/src/services/registry_index/fts_rows.h"
#include "core-lib/src/services/registry_index/note_paths.h"
#include "core-lib/src/services/registry_index/photo_keys.h"
#include "core-lib/src/services/registry_index/registry_row.h"
#include "core/src/log.h"

namespace tessaly::services::registry_index {
namespace {

auto logger() {
  return log::get("tessaly::services::registry_index");
}

constexpr const char* kItemColumns = R"((
  file_path TEXT PRIMARY KEY,
  item_type TEXT NOT NULL,
  captured_at INTEGER,
  status TEXT,
  visual_status TEXT,
  audio_status TEXT,
  photo_uuid TEXT,
  cloud_identifier TEXT,
  media_type TEXT,
  is_favorite INTEGER,
  is_hidden INTEGER,
  caption TEXT,
  caption_model TEXT,
  caption_retry_after INTEGER,
  transcription TEXT,
  voice_source TEXT,
  source_file TEXT,
  source_file_xxhash TEXT,
  transcript_only INTEGER,
  transcription_error TEXT,
  transcription_accepted INTEGER,
  duration_secs REAL,
  time_client TEXT,
  time_project TEXT,
  time_category TEXT,
  time_hours REAL,
  time_text TEXT,
  time_log_name TEXT,
  identity_id TEXT,
  source_type TEXT,
  source_name TEXT,
  life_domains TEXT,
  file_mtime INTEGER,
  indexed_at TEXT DEFAULT CURRENT_TIMESTAMP,
  people TEXT,
  latitude REAL,
  longitude REAL,
  locality TEXT,
  country TEXT,
  location_name TEXT,
  albums TEXT,
  triage_status TEXT,
  triage_is_task INTEGER,
  triage_urgency TEXT,
  triage_needs_claude INTEGER,
  triage_extracted_task TEXT,
  triage_reminder_created INTEGER,
  ocr_text TEXT,
  device_make TEXT,
  device_model TEXT,
  title TEXT,
  source_clip TEXT,
  no_location INTEGER,
  utc_offset INTEGER,
  time_zone TEXT,
  live_photo INTEGER,
  origin TEXT,
  origin_app TEXT,
  received INTEGER,
  live_video TEXT
))";

constexpr const char* kItemIndexes = R"(
CREATE INDEX IF NOT EXISTS idx_captured_at ON registry_items(captured_at);
CREATE INDEX IF NOT EXISTS idx_item_type ON registry_items(item_type);
CREATE INDEX IF NOT EXISTS idx_status ON registry_items(status);
CREATE INDEX IF NOT EXISTS idx_identity_id ON registry_items(identity_id);
CREATE INDEX IF NOT EXISTS idx_photo_uuid ON registry_items(photo_uuid);
CREATE INDEX IF NOT EXISTS idx_source_file ON registry_items(source_file);
CREATE INDEX IF NOT EXISTS idx_cloud_identifier ON registry_items(cloud_identifier);
CREATE INDEX IF NOT EXISTS idx_timeline ON registry_items(captured_at DESC, file_path);
CREATE INDEX IF NOT EXISTS idx_time_client ON registry_items(time_client);
CREATE INDEX IF NOT EXISTS idx_time_log_name ON registry_items(time_log_name);
CREATE INDEX IF NOT EXISTS idx_source_file_xxhash ON registry_items(source_file_xxhash);
CREATE INDEX IF NOT EXISTS idx_life_domains ON registry_items(life_domains);
CREATE INDEX IF NOT EXISTS idx_triage_status ON registry_items(triage_status);
CREATE INDEX IF NOT EXISTS idx_people ON registry_items(people);
CREATE INDEX IF NOT EXISTS idx_locality ON registry_items(locality);
CREATE INDEX IF NOT EXISTS idx_location_name ON registry_items(location_name);
CREATE INDEX IF NOT EXISTS idx_device_model ON registry_items(device_model);
)";

constexpr const char* kPhotoFacts = R"(CREATE TABLE IF NOT EXISTS photo_facts (
  photo_uuid TEXT PRIMARY KEY,
  utc_offset INTEGER,
  time_zone TEXT,
  live_photo INTEGER,
  origin TEXT,
  origin_app TEXT,
  received INTEGER,
  location_name TEXT,
  no_location INTEGER
))";

constexpr const char* kFts = R"(CREATE VIRTUAL TABLE IF NOT EXISTS registry_fts USING fts5(
  file_path UNINDEXED,
  caption,
  transcription,
  ocr_text,
  tokenize = 'unicode61 remove_diacritics 2'
))";

constexpr const char* kEntities = R"(CREATE TABLE IF NOT EXISTS entities (
  file_path TEXT PRIMARY KEY,
  entity_type TEXT NOT NULL,
  name TEXT NOT NULL,
  slug TEXT NOT NULL,
  date_start TEXT,
  date_end TEXT,
  confidence TEXT,
  related_people TEXT,
  related_places TEXT,
  asset_count INTEGER DEFAULT 0,
  file_mtime INTEGER,
  indexed_at TEXT DEFAULT CURRENT_TIMESTAMP
))";

constexpr const char* kEntityIndexes = R"(
DROP INDEX IF EXISTS idx_entities_slug_unique;
CREATE INDEX IF NOT EXISTS idx_entities_type ON entities(entity_type);
CREATE INDEX IF NOT EXISTS idx_entities_slug ON entities(slug);
CREATE UNIQUE INDEX IF NOT EXISTS idx_entities_identity_slug_unique ON entities(identity_id, slug);
CREATE INDEX IF NOT EXISTS idx_entities_identity_id ON entities(identity_id);
)";

constexpr const char* kDropSocialGraph = R"(
DROP TABLE IF EXISTS social_graph_yearly_counts;
DROP TABLE IF EXISTS social_graph_cooccurrence;
DROP TABLE IF EXISTS social_graph_places;
DROP TABLE IF EXISTS social_graph_place_countries;
)";

constexpr const char* kSocialGraph = R"(
CREATE TABLE IF NOT EXISTS social_graph_yearly_counts (
  identity_id TEXT NOT NULL,
  person_name TEXT NOT NULL,
  year INTEGER NOT NULL,
  photo_count INTEGER NOT NULL,
  PRIMARY KEY (identity_id, person_name, year)
);
CREATE TABLE IF NOT EXISTS social_graph_cooccurrence (
  identity_id TEXT NOT NULL,
  person_a TEXT NOT NULL,
  person_b TEXT NOT NULL,
  year INTEGER NOT NULL,
  count INTEGER NOT NULL,
  PRIMARY KEY (identity_id, person_a, person_b, year)
);
CREATE TABLE IF NOT EXISTS social_graph_places (
  identity_id TEXT NOT NULL,
  place_name TEXT NOT NULL,
  year_month TEXT NOT NULL,
  photo_count INTEGER NOT NULL,
  PRIMARY KEY (identity_id, place_name, year_month)
);
CREATE TABLE IF NOT EXISTS social_graph_place_countries (
  identity_id TEXT NOT NULL,
  place_name TEXT NOT NULL,
  country_code TEXT NOT NULL,
  PRIMARY KEY (identity_id, place_name)
);
)";

// The runs table's columns as older files first had them (closed_via and
// interruptions came later by ALTER); the composite-key migration creates
// the table whole.
constexpr const char* kRunsFirstColumns = R"(
  books TEXT NOT NULL DEFAULT '',
  period TEXT NOT NULL,
  phase TEXT,
  steps TEXT,
  current_activity TEXT,
  status TEXT,
  accountant TEXT,
  started_at TEXT,
  updated_at TEXT,
  file_path TEXT,
)";
constexpr const char* kRunsKey = "PRIMARY KEY (books, period));";

// The composite key is looked for in the stored CREATE text, so this text
// must keep "PRIMARY KEY (books, line_key)" exactly.
constexpr const char* kMaterialsColumns = R"((
  line_key TEXT NOT NULL,
  books TEXT NOT NULL DEFAULT '',
  period TEXT,
  kind TEXT,
  sort_order INTEGER DEFAULT 0,
  date TEXT,
  vendor TEXT,
  amount REAL,
  currency TEXT,
  category TEXT,
  receipt_path TEXT,
  staged_as TEXT,
  confidence TEXT,
  status TEXT,
  question_slug TEXT,
  label TEXT,
  source TEXT,
  detail TEXT,
  why TEXT,
  photo_uuid TEXT,
  instrument TEXT,
  allocation TEXT,
  updated_at TEXT,
  file_path TEXT,
  PRIMARY KEY (books, line_key)
);
)";
constexpr const char* kMaterialsKey = "PRIMARY KEY (books, line_key)";
constexpr const char* kMaterialsIndexes = R"(
CREATE INDEX IF NOT EXISTS idx_pcm_period ON period_close_materials(period);
CREATE INDEX IF NOT EXISTS idx_pcm_date ON period_close_materials(date);
)";

// The tables whose columns the schema step looks up. Names in PRAGMA text
// come from here only.
enum class Table { Items, Entities, SocialYearly, Runs, Materials };

const char* name_of(Table t) {
  switch (t) {
    case Table::Items:
      return "registry_items";
    case Table::Entities:
      return "entities";
    case Table::SocialYearly:
      return "social_graph_yearly_counts";
    case Table::Runs:
      return "period_close_runs";
    case Table::Materials:
      return "period_close_materials";
  }
  return "registry_items";
}

std::vector<std::string> columns_of(SQLite::Database& db, Table t) {
  SQLite::Statement q(db, std::string("PRAGMA table_info(") + name_of(t) + ")");
  std::vector<std::string> out;
  while (q.executeStep()) out.push_back(q.getColumn(1).getString());
  return out;
}

bool has_column(const std::vector<std::string>& columns, std::string_view name) {
  for (const auto& c : columns) {
    if (c == name) return true;
  }
  return false;
}

struct ColumnDef {
  const char* name;
  const char* decl;
};

void add_missing_columns(SQLite::Database& db, Table t, std::initializer_list<ColumnDef> defs) {
  const auto existing = columns_of(db, t);
  for (const auto& d : defs) {
    if (has_column(existing, d.name)) continue;
    db.exec(std::string("ALTER TABLE ") + name_of(t) + " ADD COLUMN " + d.name + " " + d.decl);
  }
}

// Step 7: photos that have a source file but no identifier get one derived
// from the source. Rows that cannot be read are passed over.
void backfill_photo_uuids(SQLite::Database& db) {
  SQLite::Statement q(db,
                      "SELECT file_path, source_file FROM registry_items "
                      "WHERE item_type = 'photo' AND (photo_uuid IS NULL OR photo_uuid = '') "
                      "AND source_file IS NOT NULL AND source_file <> ''");
  const auto rows = read_text_pair_rows(q);
  SQLite::Statement update(db, "UPDATE registry_items SET photo_uuid = ?1 WHERE file_path = ?2");
  for (const auto& [path, source] : rows) {
    const auto uuid = synthetic_photo_uuid("photo", source);
    if (!uuid) continue;
    update.bind(1, *uuid);
    update.bind(2, path);
    update.exec();
    update.reset();
  }
}

void migrate_social_graph(SQLite::Database& db) {
  std::vector<std::string> columns;
  try {
    columns = columns_of(db, Table::SocialYearly);
  } catch (const std::exception&) {
    return;  // the column list cannot be read: leave the tables alone
  }
  if (has_column(columns, "identity_id")) return;
  logger()->info(
      "Migrating social_graph_* cache tables to be identity-scoped (dropping stale global cache)");
  db.exec(kDropSocialGraph);
}

void stamp_owner(SQLite::Database& db, const IndexOptions& options) {
  if (!options.owner_identity_id) return;
  try {
    SQLite::Statement q(db,
                        "UPDATE registry_items SET identity_id = ?1 "
                        "WHERE item_type IN ('time_entry', 'breadcrumb') "
                        "AND (identity_id IS NULL OR identity_id = '')");
    q.bind(1, *options.owner_identity_id);
    const int changed = q.exec();
    if (changed > 0) {
      logger()->info("Stamped {} Notes-derived rows with owner identity '{}'", changed,
                     *options.owner_identity_id);
    }
  } catch (const std::exception&) {
    // Stamping is a convenience; the next open tries again.
  }
}

void migrate_runs_key(SQLite::Database& db) {
  if (has_column(columns_of(db, Table::Runs), "books")) return;
  logger()->info("period_close_runs: migrating to composite key (books, period)");
  db.exec(std::string("DROP TABLE IF EXISTS period_close_runs; CREATE TABLE period_close_runs (") +
          kRunsFirstColumns + "closed_via TEXT, interruptions TEXT, " + kRunsKey);
}

void migrate_materials_key(SQLite::Database& db) {
  std::string stored;
  try {
    SQLite::Statement q(
        db,
        "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'period_close_materials'");
    if (q.executeStep() && q.getColumn(0).isText()) stored = q.getColumn(0).getString();
  } catch (const std::exception& e) {
    if (is_lock_error(e)) throw;  // a busy file says nothing about the table
  }
  if (stored.find(kMaterialsKey) != std::string::npos) return;
  logger()->info("period_close_materials: migrating to composite key (books, line_key)");
  db.exec(std::string("DROP TABLE IF EXISTS period_close_materials; CREATE TABLE "
                      "period_close_materials") +
          kMaterialsColumns + kMaterialsIndexes);
}

void check_schema_version(RegistryIndex& index, SQLite::Database& db) {
  std::optional<std::string> stored;
  std::string read_error = "no row";
  try {
    SQLite::Statement q(db, "SELECT value FROM index_metadata WHERE key = 'schema_version'");
    if (q.executeStep()) {
      const auto v = q.getColumn(0);
      if (v.isText()) {
        stored = v.getString();
      } else {
        read_error = "value is not text";
      }
    }
  } catch (const std::exception& e) {
    read_error = e.what();
  }
  if (stored) {
    if (*stored == kSchemaVersion) {
      logger()->debug("Registry index schema version {} is current", *stored);
      return;
    }
    logger()->info(
        "Registry index schema version mismatch: have {}, need {}. Flagging for rebuild.", *stored,
        kSchemaVersion);
    index.needs_rebuild = true;
    return;
  }
  logger()->info("No schema version found ({}). Setting version {} and flagging for rebuild.",
                 read_error, kSchemaVersion);
  SQLite::Statement put(db,
                        "INSERT OR REPLACE INTO index_metadata (key, value) "
                        "VALUES ('schema_version', ?1)");
  put.bind(1, std::string(kSchemaVersion));
  put.exec();
  index.needs_rebuild = true;
}

// A file whose full-text rows are keyed the older way is rebuilt once; the
// rebuild records the current keying, so the next open finds it current.
void check_fts_rowids(RegistryIndex& index, SQLite::Database& db) {
  if (fts_rowids_current(db)) return;
  logger()->info("Registry index full-text rows use an older key. Flagging for rebuild.");
  index.needs_rebuild = true;
}

}  // namespace

std::string create_items_table_sql(ItemTable table) {
  return std::string("CREATE TABLE IF NOT EXISTS ") + std::string(table_name(table)) + " " +
         kItemColumns;
}

void create_item_indexes(SQLite::Database& db) {
  db.exec(kItemIndexes);
}

BulkWriteSettings::BulkWriteSettings(SQLite::Database& db) : db_(db) {
  secure_delete_ = db.execAndGet("PRAGMA secure_delete").getInt64();
  cache_size_ = db.execAndGet("PRAGMA cache_size").getInt64();
  db.exec("PRAGMA secure_delete=FAST");
  db.exec(fmt::format("PRAGMA cache_size={}", std::min<std::int64_t>(cache_size_, kBulkCacheKib)));
}

BulkWriteSettings::~BulkWriteSettings() {
  try {
    db_.exec(fmt::format("PRAGMA secure_delete={}", secure_delete_));
    db_.exec(fmt::format("PRAGMA cache_size={}", cache_size_));
  } catch (const std::exception& e) {
    logger()->warn("Could not restore the connection's settings after a bulk write: {}", e.what());
  }
}

void ensure_schema(RegistryIndex& index, const IndexOptions& options) {
  auto locked = index.lock();
  SQLite::Database& db = locked.db();

  db.exec("CREATE TABLE IF NOT EXISTS index_metadata (key TEXT PRIMARY KEY, value TEXT)");
  db.exec(create_items_table_sql(ItemTable::Items));
  add_missing_columns(db, Table::Items,
                      {{"transcription_error", "TEXT"},
                       {"transcription_accepted", "INTEGER"},
                       {"duration_secs", "REAL"},
                       {"caption_model", "TEXT"},
                       {"caption_retry_after", "INTEGER"},
                       {"device_make", "TEXT"},
                       {"device_model", "TEXT"},
                       {"title", "TEXT"},
                       {"source_clip", "TEXT"},
                       {"no_location", "INTEGER"},
                       {"utc_offset", "INTEGER"},
                       {"time_zone", "TEXT"},
                       {"live_photo", "INTEGER"},
                       {"origin", "TEXT"},
                       {"origin_app", "TEXT"},
                       {"received", "INTEGER"},
                       {"live_video", "TEXT"}});
  db.exec(kPhotoFacts);
  // The null island: 0, 0 is a missing position, not a place.
  db.exec(
      "UPDATE registry_items SET latitude = NULL, longitude = NULL, no_location = 1 "
      "WHERE latitude = 0 AND longitude = 0");
  backfill_photo_uuids(db);
  create_item_indexes(db);
  db.exec(kFts);

  db.exec(kEntities);
  add_missing_columns(db, Table::Entities, {{"identity_id", "TEXT"}});
  // A slug is unique per identity, not across the vault.
  db.exec(kEntityIndexes);
  add_missing_columns(db, Table::Entities, {{"status", "TEXT"}});
  db.exec("CREATE INDEX IF NOT EXISTS idx_entities_status ON entities(status)");
  add_missing_columns(db, Table::Entities,
                      {{"is_me", "INTEGER DEFAULT 0"}, {"best_photo_uuid", "TEXT"}});

  migrate_social_graph(db);
  stamp_owner(db, options);
  db.exec(kSocialGraph);

  db.exec(std::string("CREATE TABLE IF NOT EXISTS period_close_runs (") + kRunsFirstColumns +
          kRunsKey + "CREATE TABLE IF NOT EXISTS period_close_materials" + kMaterialsColumns +
          kMaterialsIndexes);
  add_missing_columns(db, Table::Materials,
                      {{"label", "TEXT"},
                       {"source", "TEXT"},
                       {"detail", "TEXT"},
                       {"why", "TEXT"},
                       {"photo_uuid", "TEXT"},
                       {"instrument", "TEXT"},
                       {"allocation", "TEXT"},
                       {"staged_as", "TEXT"}});
  add_missing_columns(db, Table::Runs, {{"closed_via", "TEXT"}, {"interruptions", "TEXT"}});
  add_missing_columns(db, Table::Materials, {{"books", "TEXT NOT NULL DEFAULT ''"}});
  migrate_runs_key(db);
  migrate_materials_key(db);

  check_schema_version(index, db);
  check_fts_rowids(index, db);
}

}  // namespace tessaly::services::registry_index
