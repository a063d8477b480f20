#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "core-lib/src/services/registry_index/registry_index.h"
#include "core-lib/src/services/registry_index/registry_row.h"
#include "core/src/log.h"
#include "registry_test_support.h"

namespace tessaly::services::registry_index {
namespace {

namespace fs = std::filesystem;
using testing::count_of;
using testing::has_object;
using testing::IndexFixture;
using testing::text_of;

const char* const kItemIndexes[] = {"idx_captured_at",
                                    "idx_item_type",
                                    "idx_status",
                                    "idx_identity_id",
                                    "idx_photo_uuid",
                                    "idx_source_file",
                                    "idx_cloud_identifier",
                                    "idx_timeline",
                                    "idx_time_client",
                                    "idx_time_log_name",
                                    "idx_source_file_xxhash",
                                    "idx_life_domains",
                                    "idx_triage_status",
                                    "idx_people",
                                    "idx_locality",
                                    "idx_location_name",
                                    "idx_device_model"};
const char* const kOtherIndexes[] = {"idx_entities_type",
                                     "idx_entities_slug",
                                     "idx_entities_identity_slug_unique",
                                     "idx_entities_identity_id",
                                     "idx_entities_status",
                                     "idx_pcm_period",
                                     "idx_pcm_date"};
const char* const kTables[] = {"index_metadata",
                               "registry_items",
                               "photo_facts",
                               "registry_fts",
                               "entities",
                               "social_graph_yearly_counts",
                               "social_graph_cooccurrence",
                               "social_graph_places",
                               "social_graph_place_countries",
                               "period_close_runs",
                               "period_close_materials"};

TEST(RegistrySchema, NewFileGetsEverythingAndAsksForARebuildOnce) {
  IndexFixture f;
  {
    log::Capture logs;
    auto index = f.open();
    EXPECT_TRUE(index->needs_rebuild);
    EXPECT_TRUE(needs_full_rebuild(*index));
    EXPECT_EQ(index->notes_folder(), f.dir / "vault/Notes");
    auto locked = index->lock();
    auto& db = locked.db();
    for (const char* t : kTables) EXPECT_TRUE(has_object(db, "table", t)) << t;
    for (const char* i : kItemIndexes) EXPECT_TRUE(has_object(db, "index", i)) << i;
    for (const char* i : kOtherIndexes) EXPECT_TRUE(has_object(db, "index", i)) << i;
    EXPECT_EQ(testing::columns_of(db, "registry_items").size(), 60u);
    EXPECT_EQ(testing::columns_of(db, "entities").size(), 16u);
    EXPECT_EQ(testing::columns_of(db, "period_close_materials").size(), 24u);
    EXPECT_EQ(testing::columns_of(db, "period_close_runs").back(), "interruptions");
    EXPECT_EQ(text_of(db, "SELECT value FROM index_metadata WHERE key = 'schema_version'"), "20");
    EXPECT_EQ(text_of(db, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(text_of(db, "PRAGMA synchronous"), "1");  // NORMAL
    EXPECT_EQ(text_of(db, "PRAGMA busy_timeout"), "5000");
    EXPECT_EQ(logs.find(spdlog::level::info, "Migrating social_graph_* cache tables").size(), 1u);
    EXPECT_EQ(logs.find(spdlog::level::info, "No schema version found").size(), 1u);
  }
  log::Capture logs;
  auto again = f.open();
  EXPECT_FALSE(again->needs_rebuild);
  EXPECT_FALSE(needs_full_rebuild(*again));
  EXPECT_TRUE(logs.find(spdlog::level::info, "Migrating social_graph").empty());
  EXPECT_TRUE(logs.find(spdlog::level::info, "No schema version found").empty());
  EXPECT_TRUE(logs.find(spdlog::level::info, "migrating to composite key").empty());
}

TEST(RegistrySchema, AnotherVersionIsKeptAndFlaggedOnEveryOpen) {
  IndexFixture f;
  f.open();
  {
    auto db = f.raw();
    db.exec("UPDATE index_metadata SET value = '19' WHERE key = 'schema_version'");
  }
  for (int round = 0; round < 2; ++round) {
    log::Capture logs;
    auto index = f.open();
    EXPECT_TRUE(index->needs_rebuild) << round;
    EXPECT_EQ(logs.find(spdlog::level::info,
                        "Registry index schema version mismatch: have 19, need 20. Flagging for "
                        "rebuild.")
                  .size(),
              1u);
    auto locked = index->lock();
    EXPECT_EQ(text_of(locked.db(), "SELECT value FROM index_metadata WHERE key = 'schema_version'"),
              "19");
  }
}

// A file of an older layout: registry_items without the later columns,
// entities without identities and with the vault-wide slug index, global
// social-graph tables, and period-close tables keyed the old way.
void write_older_layout(SQLite::Database& db) {
  db.exec(R"(
    CREATE TABLE index_metadata (key TEXT PRIMARY KEY, value TEXT);
    INSERT INTO index_metadata VALUES ('schema_version', '20');
    CREATE TABLE registry_items (
      file_path TEXT PRIMARY KEY, item_type TEXT NOT NULL, captured_at INTEGER, status TEXT,
      visual_status TEXT, audio_status TEXT, photo_uuid TEXT, cloud_identifier TEXT,
      media_type TEXT, is_favorite INTEGER, is_hidden INTEGER, caption TEXT,
      transcription TEXT, voice_source TEXT, source_file TEXT, source_file_xxhash TEXT,
      transcript_only INTEGER, time_client TEXT, time_project TEXT, time_category TEXT,
      time_hours REAL, time_text TEXT, time_log_name TEXT, identity_id TEXT, source_type TEXT,
      source_name TEXT, life_domains TEXT, file_mtime INTEGER,
      indexed_at TEXT DEFAULT CURRENT_TIMESTAMP, people TEXT, latitude REAL, longitude REAL,
      locality TEXT, country TEXT, location_name TEXT, albums TEXT, triage_status TEXT,
      triage_is_task INTEGER, triage_urgency TEXT, triage_needs_claude INTEGER,
      triage_extracted_task TEXT, triage_reminder_created INTEGER, ocr_text TEXT);
    INSERT INTO registry_items (file_path, item_type, latitude, longitude)
      VALUES ('/v/island.md', 'photo', 0, 0), ('/v/equator.md', 'photo', 0, 12.5);
    INSERT INTO registry_items (file_path, item_type, photo_uuid, source_file)
      VALUES ('/v/p.md', 'photo', '', ' abc '), ('/v/v.md', 'video', '', 'abc'),
             ('/v/kept.md', 'photo', 'OWN-ID', 'abc');
    INSERT INTO registry_items (file_path, item_type, identity_id)
      VALUES ('/t/data.json#entry-0', 'time_entry', ''),
             ('/t/data.json#entry-1', 'time_entry', 'bob'),
             ('/b/data.json#entry-0', 'breadcrumb', NULL),
             ('/v/anon.md', 'photo', NULL);
    CREATE TABLE entities (
      file_path TEXT PRIMARY KEY, entity_type TEXT NOT NULL, name TEXT NOT NULL,
      slug TEXT NOT NULL, date_start TEXT, date_end TEXT, confidence TEXT,
      related_people TEXT, related_places TEXT, asset_count INTEGER DEFAULT 0,
      file_mtime INTEGER, indexed_at TEXT DEFAULT CURRENT_TIMESTAMP);
    CREATE UNIQUE INDEX idx_entities_slug_unique ON entities(slug);
    CREATE TABLE social_graph_yearly_counts (person_name TEXT, year INTEGER, photo_count INTEGER);
    INSERT INTO social_graph_yearly_counts VALUES ('Ann', 2024, 3);
    CREATE TABLE period_close_runs (period TEXT PRIMARY KEY, phase TEXT, steps TEXT,
      current_activity TEXT, status TEXT, accountant TEXT, started_at TEXT, updated_at TEXT,
      file_path TEXT);
    INSERT INTO period_close_runs (period, status) VALUES ('2024-05', 'open');
    CREATE TABLE period_close_materials (line_key TEXT PRIMARY KEY, period TEXT, kind TEXT,
      sort_order INTEGER DEFAULT 0, date TEXT, vendor TEXT, amount REAL, currency TEXT,
      category TEXT, receipt_path TEXT, confidence TEXT, status TEXT, question_slug TEXT,
      updated_at TEXT, file_path TEXT);
    INSERT INTO period_close_materials (line_key, period) VALUES ('k1', '2024-05');
  )");
}

TEST(RegistrySchema, OlderLayoutIsBroughtUpToDate) {
  IndexFixture f;
  fs::create_directories(f.db_path.parent_path());
  {
    auto db = f.raw();
    write_older_layout(db);
  }
  {
    log::Capture logs;
    auto index = f.open({.owner_identity_id = "ann"});
    EXPECT_FALSE(index->needs_rebuild);
    auto locked = index->lock();
    auto& db = locked.db();

    const auto cols = testing::columns_of(db, "registry_items");
    ASSERT_EQ(cols.size(), 60u);
    // Added at the end, in the order of the schema step, NULL in old rows.
    const std::vector<std::string> tail(cols.end() - 17, cols.end());
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "transcription_error", "transcription_accepted", "duration_secs",
                        "caption_model", "caption_retry_after", "device_make", "device_model",
                        "title", "source_clip", "no_location", "utc_offset", "time_zone",
                        "live_photo", "origin", "origin_app", "received", "live_video"}));
    EXPECT_EQ(count_of(db, "SELECT COUNT(*) FROM registry_items WHERE device_make IS NOT NULL"), 0);

    // The null island is no place; a position on the equator is one.
    EXPECT_EQ(text_of(db,
                      "SELECT COALESCE(latitude, 'null') || ',' || COALESCE(longitude, 'null') || "
                      "',' || no_location FROM registry_items WHERE file_path = '/v/island.md'"),
              "null,null,1");
    EXPECT_EQ(text_of(db,
                      "SELECT latitude || ',' || longitude || ',' || "
                      "COALESCE(no_location, 'null') FROM registry_items "
                      "WHERE file_path = '/v/equator.md'"),
              "0.0,12.5,null");

    // Photos get an identifier from their source; videos and own ids stay.
    EXPECT_EQ(text_of(db, "SELECT photo_uuid FROM registry_items WHERE file_path = '/v/p.md'"),
              "BA7816BF-8F01-CFEA-4141-40DE5DAE2223");
    EXPECT_EQ(text_of(db, "SELECT photo_uuid FROM registry_items WHERE file_path = '/v/v.md'"), "");
    EXPECT_EQ(text_of(db, "SELECT photo_uuid FROM registry_items WHERE file_path = '/v/kept.md'"),
              "OWN-ID");

    // Time entries and breadcrumbs without an owner get the default identity.
    auto owner = [&](const std::string& path) {
      return text_of(db, "SELECT identity_id FROM registry_items WHERE file_path = '" + path + "'");
    };
    EXPECT_EQ(owner("/t/data.json#entry-0"), "ann");
    EXPECT_EQ(owner("/t/data.json#entry-1"), "bob");
    EXPECT_EQ(owner("/b/data.json#entry-0"), "ann");
    EXPECT_EQ(owner("/v/anon.md"), std::nullopt);
    EXPECT_EQ(
        logs.find(spdlog::level::info, "Stamped 2 Notes-derived rows with owner identity 'ann'")
            .size(),
        1u);

    // Entities: identity-scoped slugs.
    EXPECT_FALSE(has_object(db, "index", "idx_entities_slug_unique"));
    EXPECT_EQ(testing::columns_of(db, "entities").size(), 16u);
    db.exec(
        "INSERT INTO entities (file_path, entity_type, name, slug, identity_id) VALUES "
        "('/a/ann.md', 'person', 'Ann', 'ann', 'ann'), ('/b/ann.md', 'person', 'Ann', 'ann', "
        "'bob')");
    db.exec(
        "INSERT OR REPLACE INTO entities (file_path, entity_type, name, slug, identity_id) "
        "VALUES ('/a/ann2.md', 'person', 'Ann', 'ann', 'ann')");
    EXPECT_EQ(count_of(db, "SELECT COUNT(*) FROM entities"), 2);
    EXPECT_EQ(count_of(db, "SELECT COUNT(*) FROM entities WHERE file_path = '/a/ann.md'"), 0);

    // The global social-graph cache is dropped and recreated scoped.
    EXPECT_EQ(count_of(db, "SELECT COUNT(*) FROM social_graph_yearly_counts"), 0);
    EXPECT_EQ(testing::columns_of(db, "social_graph_yearly_counts").front(), "identity_id");

    // Period-close tables get their composite keys; their rows come back on reindexing.
    EXPECT_EQ(testing::columns_of(db, "period_close_runs").front(), "books");
    EXPECT_EQ(count_of(db, "SELECT COUNT(*) FROM period_close_runs"), 0);
    EXPECT_EQ(count_of(db, "SELECT COUNT(*) FROM period_close_materials"), 0);
    db.exec(
        "INSERT INTO period_close_materials (line_key, books) VALUES ('k1', ''), ('k1', 'shop')");
    EXPECT_EQ(logs.find(spdlog::level::info, "period_close_runs: migrating").size(), 1u);
    EXPECT_EQ(logs.find(spdlog::level::info, "period_close_materials: migrating").size(), 1u);
  }
  // A second open changes nothing further and migrates nothing.
  log::Capture logs;
  auto index = f.open({.owner_identity_id = "ann"});
  auto locked = index->lock();
  EXPECT_EQ(testing::columns_of(locked.db(), "registry_items").size(), 60u);
  EXPECT_EQ(count_of(locked.db(), "SELECT COUNT(*) FROM period_close_materials"), 2);
  EXPECT_TRUE(logs.find(spdlog::level::info, "migrating").empty());
  EXPECT_TRUE(logs.find(spdlog::level::info, "Migrating").empty());
}

TEST(RegistrySchema, ALockedDatabaseIsTriedAgainAndNeverTakenForDamage) {
  IndexFixture f;
  f.open();
  auto holder = f.raw();
  holder.exec("BEGIN IMMEDIATE");  // another process is writing
  holder.exec("INSERT INTO index_metadata VALUES ('held', 'yes')");

  log::Capture logs;
  try {
    f.open({.busy_timeout_ms = 20});
    FAIL() << "opening a locked index succeeded";
  } catch (const std::exception& e) {
    EXPECT_TRUE(is_lock_error(e)) << e.what();
  }
  // Three tries in all, then the lock error itself; nothing moved or recreated.
  EXPECT_EQ(logs.find(spdlog::level::warn, "Registry index is busy").size(), 2u);
  EXPECT_TRUE(logs.find(spdlog::level::err, "Backing up corrupt file").empty());
  EXPECT_FALSE(fs::exists(f.db_path.string() + ".corrupt"));
  holder.exec("COMMIT");
  EXPECT_EQ(text_of(holder, "SELECT value FROM index_metadata WHERE key = 'held'"), "yes");
  EXPECT_FALSE(f.open()->needs_rebuild);
}

TEST(RegistrySchema, DamagedSchemaIsMovedAsideAndRecreated) {
  IndexFixture f;
  f.open();
  {
    // A schema step that cannot run: the item table's name is taken by a
    // view, which no column can be added to.
    auto db = f.raw();
    db.exec("DROP TABLE registry_items; CREATE VIEW registry_items AS SELECT 1 AS file_path");
  }
  log::Capture logs;
  auto index = f.open();
  EXPECT_TRUE(fs::exists(f.db_path.string() + ".corrupt"));
  EXPECT_EQ(logs.find(spdlog::level::err, "Schema initialization failed").size(), 1u);
  auto locked = index->lock();
  EXPECT_TRUE(has_object(locked.db(), "table", "registry_items"));
}

// Overwrites the database's first page after its 100-byte header: the
// header still reads, the schema stored behind it does not.
void damage_schema_page(const fs::path& db_path) {
  std::string bytes = tessaly::testing::read_file(db_path);
  ASSERT_GT(bytes.size(), 4096u);
  for (std::size_t i = 100; i < 4096; ++i) bytes[i] = static_cast<char>(0xA5 ^ (i * 7));
  tessaly::testing::write_file(db_path, bytes);
}

// The index is derived from the vault: a file that cannot serve as it is
// moved aside and replaced by a fresh one that asks for a full rebuild.
TEST(RegistryOpen, AFileThatIsNoDatabaseOrIsDamagedIsSetAsideAndRecreated) {
  struct Case {
    const char* name;
    std::function<void(IndexFixture&)> spoil;
  } cases[] = {
      {"random bytes",
       [](IndexFixture& f) { tessaly::testing::write_file(f.db_path, std::string(8192, '\x5a')); }},
      {"damaged schema page",
       [](IndexFixture& f) {
         {
           auto index = f.open();
           auto locked = index->lock();
           locked.db().exec(
               "INSERT INTO registry_items (file_path, item_type) VALUES ('/a.md', 'photo')");
         }
         damage_schema_page(f.db_path);
       }},
  };
  for (const auto& c : cases) {
    IndexFixture f;
    fs::create_directories(f.db_path.parent_path());
    c.spoil(f);
    const std::string spoiled = tessaly::testing::read_file(f.db_path);
    tessaly::testing::write_file(f.db_path.string() + "-wal", "stray log");
    tessaly::testing::write_file(f.db_path.string() + "-shm", "stray shared memory");
    tessaly::testing::write_file(f.db_path.string() + ".corrupt", "an older backup");

    log::Capture logs;
    std::shared_ptr<RegistryIndex> index;
    ASSERT_NO_THROW(index = f.open()) << c.name;
    EXPECT_TRUE(index->needs_rebuild) << c.name;
    EXPECT_EQ(tessaly::testing::read_file(f.db_path.string() + ".corrupt"), spoiled) << c.name;
    EXPECT_EQ(logs.find(spdlog::level::err, "Backing up corrupt file and recreating.").size(), 1u)
        << c.name;
    EXPECT_EQ(logs.find(spdlog::level::info, "Backed up corrupt index to ").size(), 1u) << c.name;
    auto locked = index->lock();
    EXPECT_EQ(count_of(locked.db(), "SELECT COUNT(*) FROM registry_items"), 0) << c.name;
    EXPECT_EQ(text_of(locked.db(), "PRAGMA journal_mode"), "wal") << c.name;
    EXPECT_EQ(text_of(locked.db(), "PRAGMA quick_check"), "ok") << c.name;
  }
}

TEST(RegistryOpen, WhatCannotBeOpenedIsMovedAsideOnce) {
  IndexFixture f;
  fs::create_directories(f.db_path / "inside");  // a folder where the file should be
  log::Capture logs;
  auto index = f.open();
  EXPECT_TRUE(fs::is_directory(f.db_path.string() + ".corrupt"));
  EXPECT_TRUE(fs::is_regular_file(f.db_path));
  EXPECT_EQ(logs.find(spdlog::level::err, "Failed to open SQLite registry index: ").size(), 1u);
  EXPECT_EQ(logs.find(spdlog::level::info, "Backed up corrupt index to ").size(), 1u);
}

TEST(RegistryOpen, OlderFormatFilesAreDeletedOnSight) {
  IndexFixture f;
  tessaly::testing::write_file(f.db_path.parent_path() / "registry_index.duckdb", "old");
  tessaly::testing::write_file(f.db_path.parent_path() / "registry_index.duckdb.wal", "old");
  {
    log::Capture logs;
    f.open();
    EXPECT_EQ(logs.find(spdlog::level::info, "Removing old DuckDB index").size(), 1u);
  }
  EXPECT_FALSE(fs::exists(f.db_path.parent_path() / "registry_index.duckdb"));
  EXPECT_FALSE(fs::exists(f.db_path.parent_path() / "registry_index.duckdb.wal"));
  // A log without its database is left alone.
  tessaly::testing::write_file(f.db_path.parent_path() / "registry_index.duckdb.wal", "old");
  f.open();
  EXPECT_TRUE(fs::exists(f.db_path.parent_path() / "registry_index.duckdb.wal"));
}

TEST(RegistrySchema, ASecondConnectionReadsWhileTheIndexWrites) {
  IndexFixture f;
  auto index = f.open();
  {
    auto locked = index->lock();
    locked.db().exec("INSERT INTO registry_items (file_path, item_type) VALUES ('/a.md', 'photo')");
  }
  SQLite::Database reader(f.db_path, SQLite::OPEN_READONLY, kBusyTimeoutMs);
  auto locked = index->lock();
  locked.db().exec("BEGIN");
  locked.db().exec("INSERT INTO registry_items (file_path, item_type) VALUES ('/b.md', 'photo')");
  // WAL: the reader sees the last commit and is not blocked by the writer.
  EXPECT_EQ(count_of(reader, "SELECT COUNT(*) FROM registry_items"), 1);
  locked.db().exec("COMMIT");
  EXPECT_EQ(count_of(reader, "SELECT COUNT(*) FROM registry_items"), 2);
}

TEST(RegistrySchema, RegistryWithoutParentKeepsItsNotesFolderInItself) {
  IndexFixture f;
  auto index = open_index_at("Registry", f.db_path);
  EXPECT_EQ(index->notes_folder(), fs::path("Registry"));
  EXPECT_EQ(index->registry_folder(), fs::path("Registry"));
}

}  // namespace
}  // namespace tessaly::services::registry_index
