// Single-note writes: the row, its full-text row and photo facts, the dual
// write while a rebuild table exists, deletes, the throttled checkpoint and
// the look-ups by source file and hash.
#include <gtest/gtest.h>

#include "core-lib/src/services/registry_index/full_rebuild.h"
#include "core-lib/src/services/registry_index/item_writes.h"
#include "core-lib/src/services/registry_index/schema.h"
#include "core/src/clock.h"
#include "core/src/log.h"
#include "registry_test_support.h"

namespace tessaly::services::registry_index {
namespace {

namespace fs = std::filesystem;
using tessaly::testing::write_file;
using testing::count_of;
using testing::text_of;

struct WriteFixture : testing::IndexFixture {
  std::shared_ptr<RegistryIndex> index = open();

  fs::path note(const std::string& name, const std::string& yaml) {
    const fs::path p = registry / "ann/photos" / name;
    write_file(p, "---\n" + yaml + "---\n");
    return p;
  }
  long long count(const std::string& sql) {
    auto locked = index->lock();
    return count_of(locked.db(), sql);
  }
  std::optional<std::string> text(const std::string& sql) {
    auto locked = index->lock();
    return text_of(locked.db(), sql);
  }
};

TEST(RegistryWrites, UpsertWritesTheRowAndKeepsItsFullTextInStep) {
  WriteFixture f;
  const auto p = f.note("a.md", "status: done\ncaption: A red kite\ntranscript_only: true\n");
  upsert_item(*f.index, p);
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM registry_items"), 1);
  EXPECT_EQ(f.text("SELECT caption FROM registry_fts WHERE registry_fts MATCH 'kite'"),
            "A red kite");
  // A single write keeps transcript_only; it is no less the note's than the rest.
  EXPECT_EQ(f.count("SELECT transcript_only FROM registry_items"), 1);

  // The caption goes away: so does the full-text row.
  write_file(p, "---\nstatus: done\n---\n");
  upsert_item(*f.index, p);
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM registry_fts"), 0);

  // An empty caption beside a text read in the photo still makes a row.
  write_file(p, "---\nstatus: done\ncaption: ''\nocr_text: EXIT\n---\n");
  upsert_item(*f.index, p);
  EXPECT_EQ(f.text("SELECT '[' || caption || '|' || transcription || '|' || ocr_text || ']' "
                   "FROM registry_fts"),
            "[||EXIT]");

  // A note that cannot be read leaves the old rows and reports why.
  write_file(p, "no front matter\n");
  EXPECT_THROW(upsert_item(*f.index, p), Error);
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM registry_items"), 1);
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM registry_fts"), 1);
}

// Every column of the item row as one text, time_zone and indexed_at left out.
std::string row_text(WriteFixture& f, const std::string& table) {
  std::string cols;
  for (auto c : row_columns()) {
    if (!cols.empty()) cols += " || '|' || ";
    cols += "COALESCE(quote(" + std::string(c) + "), '-')";
  }
  return f.text("SELECT " + cols + " FROM " + table).value_or("(no row)");
}

constexpr const char* kFullNote =
    "status: done\nvisual_status: not_applicable\naudio_status: processing\n"
    "source_file: /media/beach.jpg\nsource_file_xxhash: abc\ncloud_identifier: C-1\n"
    "media_type: image\nduration_secs: 2.5\ncaption: A beach\ncaption_model: m1\n"
    "caption_retry_after: 2024-05-01T10:00:00Z\ntranscription_error: boom\n"
    "captured_at: 2024-05-01T09:00:00Z\nvoice_source: app_recorded\ntitle: Day\n"
    "source_clip: c\naccount_id: acc\nregistry_source: icloud\nregistry_provider: apple\n"
    "life_domains: [family, travel]\nis_favorite: true\nis_hidden: false\n"
    "transcription_accepted: true\ntranscript_only: true\npeople: [Ann, Bo]\n"
    "latitude: 51.5\nlongitude: -0.1\nlocality: London\ncountry: GB\nlocation_name: Home\n"
    "no_location: false\nutc_offset: 3600\nlive_video: ''\norigin: camera\n"
    "origin_app: Photos\nreceived: true\nalbums: [x]\ntriage_status: done\n"
    "triage_is_task: true\ntriage_urgency: high\ntriage_needs_claude: false\n"
    "triage_extracted_task: call\ntriage_reminder_created: true\nocr_text: EXIT\n"
    "device_make: Apple\ndevice_model: iPhone\n";

// A note written on its own reads back exactly as the full rebuild writes it.
TEST(RegistryWrites, ASingleWriteSetsEveryColumnTheRebuildSets) {
  WriteFixture f;
  const auto p = f.note("beach.md", kFullNote);
  upsert_item(*f.index, p);
  const std::string single = row_text(f, "registry_items");
  rebuild_full(*f.index->connection(), f.registry, f.dir / "vault/Notes",
               [](std::uint32_t, std::string_view) {});
  EXPECT_EQ(single, row_text(f, "registry_items"));
  EXPECT_EQ(f.count("SELECT transcript_only FROM registry_items"), 1);
}

// The row, its full-text row and the rebuild table's row are one write:
// when any part fails, the old rows stand, and the next write goes through.
TEST(RegistryWrites, AWriteThatFailsPartWayLeavesNothingOfItself) {
  WriteFixture f;
  const auto p = f.note("a.md", "status: done\ncaption: old kite\n");
  upsert_item(*f.index, p);
  std::string fts_sql;
  {
    auto locked = f.index->lock();
    locked.db().exec(create_items_table_sql(ItemTable::ItemsNew));
    locked.db().exec("INSERT INTO registry_items_new SELECT * FROM registry_items");
    fts_sql = *text_of(locked.db(), "SELECT sql FROM sqlite_master WHERE name = 'registry_fts'");
    // A full-text table that cannot be written to.
    locked.db().exec(
        "DROP TABLE registry_fts; CREATE VIEW registry_fts AS SELECT 1 AS rowid, "
        "'' AS file_path, '' AS caption, '' AS transcription, '' AS ocr_text");
  }
  write_file(p, "---\nstatus: pending\ncaption: new kite\n---\n");
  EXPECT_THROW(upsert_item(*f.index, p), std::exception);
  EXPECT_EQ(f.text("SELECT status || ' ' || caption FROM registry_items"), "done old kite");
  EXPECT_EQ(f.text("SELECT status || ' ' || caption FROM registry_items_new"), "done old kite");
  EXPECT_THROW(delete_item(*f.index, p), std::exception);
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM registry_items"), 1);

  {
    auto locked = f.index->lock();
    locked.db().exec("DROP VIEW registry_fts");
    locked.db().exec(fts_sql);
  }
  upsert_item(*f.index, p);
  EXPECT_EQ(f.text("SELECT status || ' ' || caption FROM registry_items"), "pending new kite");
  EXPECT_EQ(f.text("SELECT caption FROM registry_items_new"), "new kite");
  EXPECT_EQ(f.text("SELECT caption FROM registry_fts WHERE registry_fts MATCH 'kite'"), "new kite");
}

TEST(RegistryWrites, DuringARebuildTheRowGoesIntoBothTables) {
  WriteFixture f;
  const auto p = f.note("a.md", "status: pending\nphoto_uuid: P-1\n");
  {
    auto locked = f.index->lock();
    locked.db().exec(create_items_table_sql(ItemTable::ItemsNew));
    locked.db().exec(
        "INSERT INTO photo_facts (photo_uuid, time_zone, no_location) VALUES ('P-1', 'UTC', 1)");
  }
  log::set_level(spdlog::level::debug);
  log::Capture logs;
  upsert_item(*f.index, p);
  log::set_level(spdlog::level::info);
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM registry_items"), 1);
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM registry_items_new"), 1);
  EXPECT_EQ(logs.find(spdlog::level::debug, "also inserting into registry_items_new").size(), 1u);
  // Facts are copied into the live table only; the rebuild copies them after its swap.
  EXPECT_EQ(f.text("SELECT time_zone FROM registry_items"), "UTC");
  EXPECT_EQ(f.text("SELECT time_zone FROM registry_items_new"), std::nullopt);

  delete_item(*f.index, p);
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM registry_items"), 0);
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM registry_items_new"), 0);
}

TEST(RegistryWrites, PhotoFactsOverTheNote) {
  WriteFixture f;
  {
    auto locked = f.index->lock();
    locked.db().exec(
        "INSERT INTO photo_facts VALUES ('P-1', 7200, 'Europe/Paris', 1, 'camera', 'Photos', 0, "
        "'Fact place', 1), ('P-2', NULL, NULL, NULL, NULL, NULL, NULL, 'Fact place', 0)");
  }
  upsert_item(*f.index, f.note("a.md",
                               "status: done\nphoto_uuid: P-1\nlatitude: 48.8\nlongitude: 2.3\n"
                               "location_name: Note place\nutc_offset: 0\n"));
  upsert_item(*f.index,
              f.note("b.md", "status: done\nphoto_uuid: P-2\nlatitude: 1\nlongitude: 2\n"));
  EXPECT_EQ(
      f.text("SELECT COALESCE(latitude, 'null') || ',' || COALESCE(longitude, 'null') || ',' "
             "|| no_location || ',' || location_name || ',' || utc_offset || ',' || time_zone "
             "FROM registry_items WHERE photo_uuid = 'P-1'"),
      "null,null,1,Note place,7200,Europe/Paris");
  EXPECT_EQ(f.text("SELECT latitude || ',' || location_name FROM registry_items "
                   "WHERE photo_uuid = 'P-2'"),
            "1.0,Fact place");
}

TEST(RegistryWrites, DeleteRemovesTheFullTextRowAndToleratesMissingRows) {
  WriteFixture f;
  const auto p = f.note("a.md", "status: done\ncaption: kite\n");
  upsert_item(*f.index, p);
  delete_item(*f.index, p);
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM registry_items"), 0);
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM registry_fts"), 0);
  EXPECT_NO_THROW(delete_item(*f.index, f.registry / "never-indexed.md"));
  EXPECT_NO_THROW(delete_entity_row(*f.index, f.registry / "never-indexed.md"));
}

TEST(RegistryWrites, CheckpointsAtMostOncePerThirtySeconds) {
  ManualClock clock;
  ScopedClock use(clock);
  WriteFixture f;
  const auto p = f.note("a.md", "status: done\n");
  log::Capture logs;
  auto checkpoints = [&] {
    return logs.find(spdlog::level::info, "SQLite WAL checkpoint complete in ").size();
  };
  upsert_item(*f.index, p);
  clock.advance(std::chrono::seconds(10));
  upsert_item(*f.index, p);
  EXPECT_EQ(checkpoints(), 1u);
  clock.advance(std::chrono::seconds(21));
  delete_item(*f.index, p);
  EXPECT_EQ(checkpoints(), 2u);
  EXPECT_FALSE(fs::exists(f.db_path.string() + "-wal") &&
               fs::file_size(f.db_path.string() + "-wal") > 0);
}

TEST(RegistryLookups, BySourceFileAndByHash) {
  WriteFixture f;
  for (int i = 0; i < 7; ++i) {
    upsert_item(*f.index, f.note("s" + std::to_string(i) + ".md",
                                 "status: done\nsource_file: /media/rec.m4a\n"));
  }
  EXPECT_EQ(find_by_source_file(*f.index, "/media/rec.m4a").size(), 5u);
  EXPECT_TRUE(find_by_source_file(*f.index, "/media/other.m4a").empty());

  upsert_item(*f.index, f.note("old.md",
                               "status: done\nsource_file_xxhash: h1\ncaptured_at: 2020-01-01\n"
                               "albums: []\n"));
  upsert_item(*f.index, f.note("new.md",
                               "status: pending\nsource_file_xxhash: h1\nphoto_uuid: P-9\n"
                               "captured_at: 2024-01-01T12:00:00Z\n"));
  upsert_item(*f.index, f.note("mid.md",
                               "status: done\nsource_file_xxhash: h1\n"
                               "captured_at: 2022-01-01T12:00:00Z\n"));
  auto items = find_by_hash(*f.index, "h1");
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].file_path, (f.registry / "ann/photos/new.md").string());
  EXPECT_EQ(items[0].id, "photo-P-9");
  EXPECT_EQ(items[0].title, "Photo");
  EXPECT_EQ(items[0].timestamp, 1704110400000);
  EXPECT_FALSE(items[0].processed);
  EXPECT_EQ(items[2].file_path, (f.registry / "ann/photos/old.md").string());
  EXPECT_TRUE(items[2].processed);

  EXPECT_EQ(items[2].albums, std::nullopt);  // empty text: no list

  // A row that cannot become an item is logged and left out; lists are
  // split at commas and trimmed, empty pieces kept.
  {
    auto locked = f.index->lock();
    locked.db().exec(
        "UPDATE registry_items SET people = 'Ann , Bo,' WHERE file_path LIKE '%old.md'");
    locked.db().exec("UPDATE registry_items SET status = NULL WHERE file_path LIKE '%mid.md'");
  }
  log::Capture logs;
  items = find_by_hash(*f.index, "h1");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].people, (std::vector<std::string>{"Ann", "Bo", ""}));
  EXPECT_EQ(logs.find(spdlog::level::warn, "Failed to parse row in find_by_hash: ").size(), 1u);
}

}  // namespace
}  // namespace tessaly::services::registry_index
