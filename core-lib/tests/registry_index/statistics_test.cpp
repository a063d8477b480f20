// Counts, year bands, failed items, the source look-up of imports, and the
// start-up upkeep, on real index files.
#include "core-lib/src/services/registry_index/statistics.h"

#include <gtest/gtest.h>

#include "core-lib/src/paths/identity_folders.h"
#include "core-lib/src/services/registry_index/item_writes.h"
#include "core-lib/src/services/registry_index/upkeep.h"
#include "core/src/log.h"
#include "registry_test_support.h"

namespace tessaly::services::registry_index {
namespace {

namespace fs = std::filesystem;
using tessaly::testing::write_file;

struct StatsFixture : testing::IndexFixture {
  std::shared_ptr<RegistryIndex> index = open();

  void exec(const std::string& sql) {
    auto locked = index->lock();
    locked.db().exec(sql);
  }
  // One item row: path, type, capture time (or NULL), status, identity.
  void add(const std::string& path, const std::string& type, const std::string& captured,
           const std::string& status = "pending", const std::string& identity = "NULL") {
    exec(
        "INSERT INTO registry_items (file_path, item_type, captured_at, status, identity_id) "
        "VALUES ('" +
        path + "', '" + type + "', " + captured + ", '" + status + "', " + identity + ")");
  }
};

TEST(RegistryCounts, EmptyTableCountsZeros) {
  StatsFixture f;
  EXPECT_EQ(count_by_item_type(*f.index), ItemTypeCounts{});
  EXPECT_EQ(count_registry_items(*f.index), 0);
  EXPECT_TRUE(is_empty(*f.index));
  f.add("/a.md", "photo", "NULL");
  EXPECT_EQ(count_by_item_type(*f.index), (ItemTypeCounts{1, 0, 0, 0}));
  EXPECT_FALSE(is_empty(*f.index));
  // A table that cannot be counted reads as empty, so start-up rebuilds it.
  f.exec("DROP TABLE registry_items");
  EXPECT_TRUE(is_empty(*f.index));
  EXPECT_THROW(count_registry_items(*f.index), SQLite::Exception);
}

TEST(RegistryStats, YearBandsWithWeeks) {
  StatsFixture f;
  f.add("/1.md", "photo", "unixepoch('2024-03-04')", "done");  // Monday of week 10
  f.add("/2.md", "photo", "unixepoch('2024-03-05')");
  f.add("/3.md", "photo", "unixepoch('2024-12-31')");  // week 53: the year only
  f.add("/4.md", "video", "unixepoch('2023-01-01')");  // a Sunday: week 0
  f.add("/t.json#entry-0", "time_entry", "unixepoch('2024-03-04')", "done");
  f.add("/undated.md", "photo", "NULL", "done");

  const auto bands = registry_stats(*f.index, std::nullopt);
  ASSERT_EQ(bands.size(), 2u);
  const YearBand& y = bands[0];
  EXPECT_EQ(y.year, 2024);
  EXPECT_EQ(y.total_assets, 3u);
  EXPECT_EQ(y.processed_assets, 1u);
  EXPECT_EQ(y.total_photos, 3u);
  EXPECT_EQ(y.total_time_sessions, 0u);
  EXPECT_EQ(y.earliest_date, "2024-03-04");
  EXPECT_EQ(y.latest_date, "2024-12-31");
  ASSERT_EQ(y.weeks.size(), 52u);
  EXPECT_EQ(y.weeks[10], (WeekBand{2, 2, 0, 0, 0, 1}));
  std::uint64_t in_weeks = 0;
  for (const auto& w : y.weeks) in_weeks += w.total;
  EXPECT_EQ(in_weeks, 2u);
  EXPECT_EQ(bands[1].year, 2023);
  EXPECT_EQ(bands[1].weeks[0].videos, 1u);
  EXPECT_EQ(bands[1].currently_processing_month, std::nullopt);
}

TEST(RegistryStats, OneIdentityCountsOnlyItsRows) {
  StatsFixture f;
  f.add("/a.md", "photo", "unixepoch('2024-03-04')", "done", "'ann'");
  f.add("/b.md", "photo", "unixepoch('2024-03-04')", "done", "'bob'");
  f.add("/c.md", "photo", "unixepoch('2022-03-04')", "done");
  log::Capture logs;
  const auto bands = registry_stats(*f.index, std::string("ann"));
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_EQ(bands[0].total_assets, 1u);
  EXPECT_EQ(bands[0].weeks[10].total, 1u);
  EXPECT_EQ(logs.find(spdlog::level::info, "Year bands diagnostic (account=ann): total=1").size(),
            1u);
}

TEST(RegistryStats, DoneRowsWithoutDatesAreReported) {
  StatsFixture f;
  for (int i = 0; i < 5; ++i) f.add("/" + std::to_string(i) + ".md", "photo", "NULL", "done");
  log::Capture logs;
  EXPECT_TRUE(registry_stats(*f.index, std::nullopt).empty());
  EXPECT_EQ(logs.find(spdlog::level::warn, "YEAR BANDS BUG: 5 items").size(), 1u);
}

TEST(RegistryFailedItems, KindsOrderAndIdentityFolders) {
  StatsFixture f;
  models::config::AppConfig config;
  config.tessaly_path = (f.dir / "vault").string();
  const std::string mine = (f.registry / "alice/local" / paths::local_device_name()).string();
  auto failed = [&](const std::string& path, const std::string& type, int when) {
    f.exec(
        "INSERT INTO registry_items (file_path, item_type, captured_at, audio_status, "
        "visual_status) VALUES ('" +
        path + "', '" + type + "', " + std::to_string(when) + ", 'failed', 'failed')");
  };
  failed(mine + "/voice/a.md", "voice_memo", 1);
  failed(mine + "2/voice/b.md", "voice_memo", 2);  // a sibling folder whose name begins the same
  failed((f.registry / "bob/local/pc/voice/c.md").string(), "voice_memo", 3);
  failed("/elsewhere/d.md", "video", 4);
  failed(mine + "/photos/e.md", "photo", 5);

  EXPECT_TRUE(list_failed_items(*f.index, "video", config).empty());
  // Without an active identity nothing is filtered.
  auto all = list_failed_items(*f.index, "audio", config);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all.front(), (FailedItem{"/elsewhere/d.md", "video"}));

  config.identities.push_back({.id = "alice"});
  config.active_identity_id = "alice";
  auto own = list_failed_items(*f.index, "audio", config);
  ASSERT_EQ(own.size(), 2u);
  EXPECT_EQ(own[0].file_path, "/elsewhere/d.md");
  EXPECT_EQ(own[1].file_path, mine + "/voice/a.md");
  auto visual = list_failed_items(*f.index, "visual", config);
  ASSERT_EQ(visual.size(), 2u);
  EXPECT_EQ(visual[0].item_type, "photo");
}

TEST(RegistryExistingSource, InsideTheMediaFolderOrByHash) {
  StatsFixture f;
  const fs::path media = f.dir / "vault/Media";
  write_file(media / "rec.m4a", "audio");
  const fs::path inside = fs::canonical(media) / "rec.m4a";
  EXPECT_EQ(find_existing_for_source(inside, "h", media, f.index.get()),
            (ExistingSource{inside, false}));
  EXPECT_EQ(find_existing_for_source(inside, "h", media, nullptr), (ExistingSource{inside, false}));
  f.exec(
      "INSERT INTO registry_items (file_path, item_type, status, source_file) VALUES "
      "('/n/rec.md', 'voice_memo', 'done', '" +
      inside.string() + "')");
  EXPECT_EQ(find_existing_for_source(inside, "h", media, f.index.get()),
            (ExistingSource{"/n/rec.md", true}));

  const fs::path outside = f.dir / "Downloads/rec.m4a";
  EXPECT_EQ(find_existing_for_source(outside, "h1", media, f.index.get()), std::nullopt);
  f.exec(
      "INSERT INTO registry_items (file_path, item_type, status, source_file_xxhash, "
      "captured_at) VALUES ('/n/old.md', 'voice_memo', 'done', 'h1', 1), "
      "('/n/new.md', 'voice_memo', 'done', 'h1', 2)");
  EXPECT_EQ(find_existing_for_source(outside, "h1", media, f.index.get()),
            (ExistingSource{"/n/new.md", true}));
  EXPECT_EQ(find_existing_for_source(outside, "h1", media, nullptr), std::nullopt);
}

TEST(RegistryUpkeep, ResetStaleProcessing) {
  StatsFixture f;
  {
    log::Capture logs;
    EXPECT_EQ(reset_stale_processing(*f.index), 0u);
    EXPECT_EQ(logs.find(spdlog::level::info,
                        "Reset stale processing entries: audio=0, visual=0, status=0 (total=0) in ")
                  .size(),
              1u);
    EXPECT_TRUE(logs.find(spdlog::level::info, "WAL checkpoint").empty());
  }
  f.exec(
      "INSERT INTO registry_items (file_path, item_type, status, audio_status, visual_status) "
      "VALUES ('/a.md', 'voice_memo', 'processing', 'processing', 'done')");
  log::Capture logs;
  EXPECT_EQ(reset_stale_processing(*f.index), 2u);
  EXPECT_EQ(logs.find(spdlog::level::info, "audio=1, visual=0, status=1 (total=2)").size(), 1u);
  EXPECT_EQ(logs.find(spdlog::level::info, "SQLite WAL checkpoint complete").size(), 1u);
  auto locked = f.index->lock();
  EXPECT_EQ(testing::text_of(locked.db(),
                             "SELECT status || audio_status || visual_status FROM "
                             "registry_items"),
            "pendingpendingdone");
}

TEST(RegistryUpkeep, PruneOrphanedQuestions) {
  StatsFixture f;
  {
    log::Capture logs;
    EXPECT_EQ(prune_orphaned_questions(*f.index), 0u);  // no registry folder yet
    EXPECT_EQ(logs.find(spdlog::level::warn, "registry not listable at").size(), 1u);
  }
  const fs::path questions = f.registry / "ann/questions";
  write_file(questions / "kept.md", "x");
  auto add = [&](const std::string& path, const std::string& slug, const char* type) {
    f.exec("INSERT INTO entities (file_path, entity_type, name, slug) VALUES ('" + path + "', '" +
           type + "', 'Q', '" + slug + "')");
  };
  add((questions / "kept.md").string(), "kept", "question");
  add((questions / "gone.md").string(), "gone", "question");
  add((f.registry / "bob/questions/sync-pending.md").string(), "pending", "question");
  add((questions / "person.md").string(), "person", "person");
  log::Capture logs;
  EXPECT_EQ(prune_orphaned_questions(*f.index), 1u);
  EXPECT_EQ(logs.find(spdlog::level::info,
                      "Pruned orphaned question entity: " + (questions / "gone.md").string())
                .size(),
            1u);
  auto locked = f.index->lock();
  EXPECT_EQ(testing::count_of(locked.db(), "SELECT COUNT(*) FROM entities"), 3);
}

}  // namespace
}  // namespace tessaly::services::registry_index
