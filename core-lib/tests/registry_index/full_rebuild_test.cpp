#include "core-lib/src/services/registry_index/full_rebuild.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core-lib/src/services/registry_index/item_writes.h"
#include "core-lib/src/services/registry_index/period_close_docs.h"
#include "core/src/log.h"
#include "vault_fixture.h"

namespace tessaly::services::registry_index {
namespace {

using testing::count_of;
using testing::Reports;
using testing::Vault;
namespace fs = std::filesystem;

std::uint64_t rebuild(Vault& vault, RegistryIndex& index, const ProgressSink& sink = {},
                      const RebuildExtras& extras = {}) {
  ProgressSink s = sink ? sink : [](std::uint32_t, std::string_view) {};
  return rebuild_full(*index.connection(), vault.registry, vault.notes, s, extras);
}

long long item_indexes(SQLite::Database& db) {
  return count_of(db,
                  "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = "
                  "'registry_items' AND name LIKE 'idx_%'");
}

long long fts_hits(SQLite::Database& db, const std::string& word) {
  SQLite::Statement q(db, "SELECT COUNT(*) FROM registry_fts WHERE registry_fts MATCH ?1");
  q.bind(1, word);
  q.executeStep();
  return q.getColumn(0).getInt64();
}

TEST(FullRebuild, BuildsTheIndexFromTheNotesAndDropsRowsOfNotesThatAreGone) {
  Vault vault;
  vault.photo("p1", "red boat on the lake");
  vault.photo("p2", "green hills");
  vault.note("me/media/m1.md", "status: pending\nmedia_type: video\n");
  vault.voice("v1", "remember the boat keys");
  vault.note("me/photos/broken.md", "no front matter here\n");
  const auto gone = vault.photo("gone", "to be deleted");
  auto index = vault.open();
  ASSERT_EQ(rebuild(vault, *index), 5u);
  fs::remove(gone);

  Reports reports;
  EXPECT_EQ(rebuild(vault, *index, reports.sink()), 4u);
  auto locked = index->lock();
  auto& db = locked.db();
  EXPECT_EQ(count_of(db, "SELECT COUNT(*) FROM registry_items"), 4);
  EXPECT_EQ(count_of(db, "SELECT COUNT(*) FROM registry_items WHERE file_path LIKE '%gone.md'"), 0);
  EXPECT_EQ(fts_hits(db, "boat"), 2);
  EXPECT_EQ(fts_hits(db, "deleted"), 0);
  EXPECT_EQ(item_indexes(db), 17) << "every item index is recreated after the swap";
  EXPECT_EQ(count_of(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'registry_items_new'"),
            0);
  EXPECT_EQ(count_of(db, "PRAGMA synchronous"), 1) << "synchronous is NORMAL again";
  EXPECT_EQ(count_of(db, "SELECT value = '20' FROM index_metadata WHERE key = 'schema_version'"),
            1);
  EXPECT_EQ(count_of(db, "SELECT COUNT(*) FROM index_metadata WHERE key = 'last_full_rebuild'"), 1);

  std::vector<std::pair<std::uint32_t, std::string>> expected = {
      {0, "Preparing index..."},
      {2, "Scanning directories..."},
      {5, "Found 5 files to index"},
      {40, "Inserting into index..."},
      {70, "Indexing time entries..."},
      {93, "Swapping tables..."},
      {96, "Recreating indexes..."},
      {99, "Finalizing index..."},
      {99, "Indexing entities..."},
      {100, "Indexed 4 items + 0 entities (1 files failed to parse)"}};
  EXPECT_EQ(reports.all(), expected);
}

// The rebuild writes with freed pages left as they are and a large page
// cache; the connection's own settings are back after it, whether it
// finished or failed half-way.
TEST(FullRebuild, PutsTheConnectionSettingsBackAfterARunAndAfterAFailure) {
  Vault vault;
  vault.photo("p1", "red boat");
  auto index = vault.open();
  auto settings = [&] {
    auto locked = index->lock();
    return std::pair(count_of(locked.db(), "PRAGMA secure_delete"),
                     count_of(locked.db(), "PRAGMA cache_size"));
  };
  const auto before = settings();
  EXPECT_EQ(rebuild(vault, *index), 1u);
  EXPECT_EQ(settings(), before);

  RebuildExtras extras;
  extras.before_step = [](std::string_view step) {
    if (step == "fill full text") throw std::runtime_error("disk on fire");
  };
  EXPECT_THROW(rebuild(vault, *index, {}, extras), std::runtime_error);
  EXPECT_EQ(settings(), before);
}

TEST(FullRebuild, LogsTheFirstTwentyParseFailuresThenTheTotals) {
  Vault vault;
  for (int i = 0; i < 25; ++i) {
    tessaly::testing::write_file(vault.registry / ("me/photos/bad" + std::to_string(i) + ".md"),
                                 "no front matter\n");
  }
  auto index = vault.open();
  log::Capture logs;
  EXPECT_EQ(rebuild(vault, *index), 0u);
  EXPECT_EQ(logs.find(spdlog::level::warn, "Failed to parse ").size(), 20u);
  EXPECT_EQ(logs.find(spdlog::level::err, "25 files failed to parse").size(), 1u);
  EXPECT_EQ(logs.find(spdlog::level::err, "5 more suppressed").size(), 1u);
}

TEST(FullRebuild, ANoteReachedThroughTwoFoldersIsOneRowAndOneInsertFailure) {
  Vault vault;
  vault.note("me/photos/media/x.md", "status: done\ncaption: twice\n");
  auto index = vault.open();
  log::Capture logs;
  EXPECT_EQ(rebuild(vault, *index), 1u);
  EXPECT_EQ(logs.find(spdlog::level::warn, "Failed to insert item").size(), 1u);
}

// Time entries are read anew from Notes/parsed-time-logs on every rebuild;
// without that folder the old ones go. Period-close documents are read anew.
TEST(FullRebuild, IndexesTimeLogsAndPeriodCloseDocumentsAnew) {
  Vault vault;
  vault.photo("p1", "boat");
  auto index = vault.open();
  {
    auto locked = index->lock();
    locked.db().exec(
        "INSERT INTO registry_items (file_path, item_type, time_client) VALUES "
        "('t1', 'time_entry', 'acme'), ('b1', 'breadcrumb', NULL)");
    locked.db().exec("INSERT INTO period_close_runs (books, period) VALUES ('', '2024-05')");
  }
  log::Capture logs;
  EXPECT_EQ(rebuild(vault, *index), 1u);
  EXPECT_EQ(logs.find(spdlog::level::warn, "Time logs path does not exist: " +
                                               (vault.notes / "parsed-time-logs").string())
                .size(),
            1u);
  {
    auto locked = index->lock();
    EXPECT_EQ(count_of(locked.db(), "SELECT COUNT(*) FROM registry_items"), 1);
    // No bookkeeping folder: the run row had no document behind it.
    EXPECT_EQ(count_of(locked.db(), "SELECT COUNT(*) FROM period_close_runs"), 0);
  }

  const fs::path log = vault.notes / "parsed-time-logs/work/data.json";
  tessaly::testing::write_file(
      log, R"({"entries": [{"ts": 100, "client": "acme", "hours": 1}, {"ts": 200}]})");
  tessaly::testing::write_file(vault.notes / "parsed-time-logs/bad/data.json", "{");
  tessaly::testing::write_file(vault.notes / "bookkeeping/2024-05/run.md", "---\nx: 1\n---\n");
  tessaly::testing::write_file(vault.notes / "bookkeeping/2024-05/items/a.md", "---\n---\n");
  tessaly::testing::write_file(vault.notes / "bookkeeping/2024-05/items/b.txt", "");
  RebuildExtras extras;
  extras.owner_identity_id = "me";
  std::vector<std::string> docs;
  extras.period_close_document = [&](SQLite::Database&, const fs::path& doc) {
    docs.push_back(doc.lexically_relative(vault.notes).generic_string());
  };
  Reports reports;
  EXPECT_EQ(rebuild(vault, *index, reports.sink(), extras), 3u);
  std::sort(docs.begin(), docs.end());
  EXPECT_EQ(docs, (std::vector<std::string>{"bookkeeping/2024-05/items/a.md",
                                            "bookkeeping/2024-05/run.md"}));
  const auto seen = reports.all();
  const auto at = [&](const std::string& message) {
    return std::find_if(seen.begin(), seen.end(),
                        [&](const auto& r) { return r.second == message; });
  };
  EXPECT_LT(at("Indexing time entries..."), at("Indexing time entries... 1/2"));
  EXPECT_LT(at("Indexing time entries... 2/2"), at("Swapping tables..."));
  EXPECT_NE(at("Swapping tables..."), seen.end());
  auto locked = index->lock();
  EXPECT_EQ(count_of(locked.db(),
                     "SELECT COUNT(*) FROM registry_items WHERE item_type = 'time_entry' AND "
                     "identity_id = 'me' AND file_path LIKE '%/work/data.json#entry-_'"),
            2);
  EXPECT_EQ(count_of(locked.db(), "SELECT COUNT(*) FROM registry_items WHERE file_path = 't1'"), 0);
  EXPECT_EQ(count_of(locked.db(), "SELECT COUNT(*) FROM period_close_runs"), 0);
}

// Every set of books keeps its period-close rows through a rebuild: the
// unnamed set's periods lie right under bookkeeping, a named set's one level
// further down.
TEST(FullRebuild, IndexesThePeriodCloseDocumentsOfEverySetOfBooks) {
  Vault vault;
  tessaly::testing::write_file(vault.notes / "bookkeeping/2026-05/run.md",
                               "---\nkind: period_close_run\nperiod: 2026-05\n---\n");
  tessaly::testing::write_file(vault.notes / "bookkeeping/acme/2026-Q2/run.md",
                               "---\nkind: period_close_run\nperiod: 2026-Q2\n---\n");
  tessaly::testing::write_file(vault.notes / "bookkeeping/acme/2026-Q2/items/bank.md",
                               "---\nkind: period_close_material\nperiod: 2026-Q2\n"
                               "line_key: bank\n---\n");
  tessaly::testing::write_file(vault.notes / "bookkeeping/acme/2026-Q2/items/skip.txt", "");
  auto index = vault.open();
  rebuild(vault, *index);
  rebuild(vault, *index);  // a second run replaces, never doubles
  auto locked = index->lock();
  SQLite::Statement runs(locked.db(),
                         "SELECT books || '/' || period FROM period_close_runs ORDER BY 1");
  std::vector<std::string> seen;
  while (runs.executeStep()) seen.push_back(runs.getColumn(0).getString());
  EXPECT_EQ(seen, (std::vector<std::string>{"/2026-05", "acme/2026-Q2"}));
  EXPECT_EQ(
      count_of(locked.db(), "SELECT COUNT(*) FROM period_close_materials WHERE books = 'acme'"), 1);
}

// The shell reads the period-close tables while a rebuild refills them: it
// finds the old rows until the new ones are all in.
TEST(FullRebuild, ReadersSeeTheOldPeriodCloseRowsUntilTheNewOnesAreIn) {
  Vault vault;
  tessaly::testing::write_file(vault.notes / "bookkeeping/2026-05/run.md",
                               "---\nkind: period_close_run\n---\n");
  tessaly::testing::write_file(vault.notes / "bookkeeping/2026-05/items/a.md",
                               "---\nline_key: a\n---\n");
  auto index = vault.open();
  rebuild(vault, *index);
  SQLite::Database reader = vault.reader();
  const std::string both =
      "SELECT (SELECT COUNT(*) FROM period_close_runs) + (SELECT COUNT(*) FROM "
      "period_close_materials)";
  ASSERT_EQ(count_of(reader, both), 2);

  RebuildExtras extras;
  std::vector<long long> seen;
  extras.period_close_document = [&](SQLite::Database& db, const fs::path& doc) {
    seen.push_back(count_of(reader, both));
    index_period_close_docs(db, doc);
  };
  rebuild(vault, *index, {}, extras);
  EXPECT_EQ(seen, (std::vector<long long>{2, 2}));
  EXPECT_EQ(count_of(reader, both), 2);
}

// The old index must survive a failure between any two statements of a
// rebuild, and another connection must never find the item table missing.
TEST(FullRebuild, AFailureAtAnyStatementLeavesTheOldIndexWholeAndReadable) {
  Vault vault;
  vault.photo("p1", "red boat");
  vault.voice("v1", "boat keys");
  // An empty time-log folder, so the time-entry pass is among the steps.
  fs::create_directories(vault.notes / "parsed-time-logs");
  auto index = vault.open();
  ASSERT_EQ(rebuild(vault, *index), 2u);
  vault.photo("p2", "a new boat");  // the run that fails would have added it

  SQLite::Database reader = vault.reader();
  auto reader_sees_old_index = [&](const std::string& when) {
    EXPECT_EQ(count_of(reader, "SELECT COUNT(*) FROM registry_items"), 2) << when;
    EXPECT_EQ(fts_hits(reader, "boat"), 2) << when;
  };

  std::vector<std::string> steps;
  {
    // A clean run names its steps; the reader is checked before each one.
    Vault names;
    names.photo("x", "y");
    fs::create_directories(names.notes / "parsed-time-logs");
    auto other = names.open();
    RebuildExtras record;
    record.before_step = [&](std::string_view step) { steps.emplace_back(step); };
    rebuild(names, *other, {}, record);
  }
  ASSERT_GE(steps.size(), 15u);
  EXPECT_NE(std::find(steps.begin(), steps.end(), "time entries"), steps.end());

  for (const auto& failing : steps) {
    SCOPED_TRACE("failing at: " + failing);
    RebuildExtras extras;
    extras.before_step = [&](std::string_view step) {
      reader_sees_old_index(std::string("before ") + std::string(step));
      if (step == failing) throw std::runtime_error("disk on fire");
    };
    EXPECT_THROW(rebuild(vault, *index, {}, extras), std::runtime_error);
    auto locked = index->lock();
    auto& db = locked.db();
    EXPECT_TRUE(db.getHandle() && sqlite3_get_autocommit(db.getHandle()))
        << "a transaction was left open";
    EXPECT_EQ(count_of(db, "PRAGMA synchronous"), 1);
    EXPECT_EQ(count_of(db, "SELECT COUNT(*) FROM registry_items"), 2);
    EXPECT_EQ(fts_hits(db, "boat"), 2);
    EXPECT_EQ(item_indexes(db), 17);
    EXPECT_EQ(count_of(db, "SELECT COUNT(*) FROM registry_items WHERE file_path LIKE '%p2.md'"), 0);
    reader_sees_old_index("after the failed run");
  }

  // A whole run after all that still works, and the reader sees the table
  // at every step of it.
  RebuildExtras watch;
  watch.before_step = [&](std::string_view step) {
    EXPECT_GE(count_of(reader, "SELECT COUNT(*) FROM registry_items"), 2) << step;
  };
  EXPECT_EQ(rebuild(vault, *index, {}, watch), 3u);
  EXPECT_EQ(count_of(reader, "SELECT COUNT(*) FROM registry_items"), 3);
  EXPECT_EQ(fts_hits(reader, "boat"), 3);
}

}  // namespace
}  // namespace tessaly::services::registry_index

namespace tessaly::services::registry_index {
namespace {

// A file of an earlier engine holds the same schema version but full-text
// rows under SQLite's own rowids; a single-note write would add a second row
// beside each. Such a file is rebuilt once, and only once.
TEST(FullRebuild, AFileWithFullTextRowsKeyedTheOlderWayIsRebuiltOnce) {
  Vault vault;
  const auto p = vault.photo("p1", "red kite");
  {
    auto index = vault.open();
    auto locked = index->lock();
    SQLite::Statement row(locked.db(),
                          "INSERT INTO registry_items (file_path, item_type, caption) "
                          "VALUES (?1, 'photo', 'red kite')");
    row.bind(1, p.string());
    row.exec();
    SQLite::Statement fts(locked.db(),
                          "INSERT INTO registry_fts (file_path, caption) VALUES (?1, 'red kite')");
    fts.bind(1, p.string());
    fts.exec();
    locked.db().exec("DELETE FROM index_metadata WHERE key = 'fts_rowids'");
  }
  for (int start = 0; start < 2; ++start) {
    log::Capture logs;
    auto index = vault.open();
    EXPECT_TRUE(index->needs_rebuild) << "start " << start << ": not rebuilt yet";
    EXPECT_EQ(logs.find(spdlog::level::info, "full-text rows use an older key").size(), 1u);
  }
  auto index = vault.open();
  rebuild(vault, *index);
  upsert_item(*index, p);
  {
    auto locked = index->lock();
    EXPECT_EQ(count_of(locked.db(), "SELECT COUNT(*) FROM registry_fts"), 1);
    EXPECT_EQ(fts_hits(locked.db(), "kite"), 1);
  }
  log::Capture logs;
  EXPECT_FALSE(vault.open()->needs_rebuild);
  EXPECT_TRUE(logs.find(spdlog::level::info, "older key").empty());
}

}  // namespace
}  // namespace tessaly::services::registry_index
