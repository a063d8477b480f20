// Time logs and breadcrumbs into the index: rows from a data.json, the
// rebuild's pass over the parsed-time-logs folder, and the replacement of
// one file's rows.
#include "core-lib/src/services/registry_index/time_entries.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core-lib/src/services/registry_index/schema.h"
#include "core/src/log.h"
#include "vault_fixture.h"

namespace tessaly::services::registry_index {
namespace {

namespace fs = std::filesystem;
using tessaly::testing::write_file;
using testing::count_of;
using testing::Reports;
using testing::text_of;

// A data.json with `entries` (JSON text of the array) and an optional
// metadata.itemType.
std::string data_json(const std::string& entries, const std::string& item_type = "") {
  std::string meta = item_type.empty() ? "{}" : "{\"itemType\": \"" + item_type + "\"}";
  return "{\"metadata\": " + meta + ", \"entries\": " + entries + "}";
}

// "file_path|item_type|captured_at|client|project|category|hours|text|log|
// file_mtime|identity" of every row of `table`, ordered by file_path (NULL as "-").
std::vector<std::string> rows_of(SQLite::Database& db, const std::string& table) {
  SQLite::Statement q(
      db,
      "SELECT file_path || '|' || item_type || '|' || COALESCE(captured_at, '-') || '|' || "
      "time_client || '|' || time_project || '|' || time_category || '|' || time_hours || "
      "'|' || time_text || '|' || time_log_name || '|' || COALESCE(file_mtime, '-') || '|' "
      "|| COALESCE(identity_id, '-') || '|' || status FROM " +
          table + " ORDER BY file_path");
  std::vector<std::string> out;
  while (q.executeStep()) out.push_back(q.getColumn(0).getString());
  return out;
}

TEST(TimeEntryRows, EveryElementIsOneRow) {
  tessaly::testing::TempDir dir;
  struct Case {
    const char* name;
    std::string item_type;  // metadata.itemType, "" for none
    std::string entry;
    TimeEntryRow want;  // file_path and time_log_name filled below
  } cases[] = {
      {"time log",
       "",
       R"({"ts": 1700000000, "hours": 1.5, "text": "call", "client": "acme", "project": "web",
           "category": "dev", "source": "ignored"})",
       {1700000000, "", "acme", "web", "dev", "call", "", "time_entry", 1.5}},
      {"integer hours, missing members",
       "",
       R"({"hours": 2})",
       {std::nullopt, "", "", "", "", "", "", "time_entry", 2.0}},
      {"fractional ts",
       "",
       R"({"ts": 1.5, "text": "x"})",
       {std::nullopt, "", "", "", "", "x", "", "time_entry", 0.0}},
      {"ts past 64 bits",
       "",
       R"({"ts": 18446744073709551615})",
       {std::nullopt, "", "", "", "", "", "", "time_entry", 0.0}},
      {"negative ts", "", R"({"ts": -60})", {-60, "", "", "", "", "", "", "time_entry", 0.0}},
      {"wrong types count as missing",
       "",
       R"({"ts": "1700000000", "hours": "2", "client": 5, "text": null})",
       {std::nullopt, "", "", "", "", "", "", "time_entry", 0.0}},
      {"not an object", "", R"([1, 2])", {std::nullopt, "", "", "", "", "", "", "time_entry", 0.0}},
      {"breadcrumb",
       "breadcrumb",
       R"({"ts": 5, "source": "browser", "source_detail": "tab", "client": "no",
           "category": "no", "hours": 0.25})",
       {5, "", "browser", "tab", "", "", "", "breadcrumb", 0.25}},
      // Any other kind is a time log, in every writer alike.
      {"other kind",
       "health",
       R"({"client": "gym"})",
       {std::nullopt, "", "gym", "", "", "", "", "time_entry", 0.0}},
  };
  for (auto& c : cases) {
    const fs::path file = dir / "parsed-time-logs/work/data.json";
    write_file(file, data_json("[" + c.entry + "]", c.item_type));
    c.want.file_path = file.string() + "#entry-0";
    c.want.time_log_name = "work";
    const auto got = parse_time_log_file(file);
    ASSERT_EQ(got.rows.size(), 1u) << c.name;
    EXPECT_EQ(got.rows[0], c.want) << c.name;
    EXPECT_EQ(got.item_type, c.want.item_type) << c.name;
  }

  const fs::path three = dir / "three/data.json";
  write_file(three, data_json("[{}, 7, {\"text\": \"c\"}]"));
  const auto rows = parse_time_log_file(three).rows;
  ASSERT_EQ(rows.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rows[i].file_path, three.string() + "#entry-" + std::to_string(i));
  }
  for (const char* doc : {R"({"entries": {}})", R"({"metadata": 1})", R"({"entries": []})"}) {
    write_file(three, doc);
    EXPECT_TRUE(parse_time_log_file(three).rows.empty()) << doc;
  }
}

TEST(TimeEntryRows, TimeLogNamesAndFilesThatAreNoTimeLog) {
  EXPECT_EQ(time_log_name("/n/parsed-time-logs/work/data.json"), "work");
  EXPECT_EQ(time_log_name("data.json"), "unknown");
  EXPECT_EQ(time_log_name("/n/bad\xff/data.json"), "unknown");

  tessaly::testing::TempDir dir;
  const fs::path file = dir / "log/data.json";
  struct Case {
    const char* name;
    std::string content;
    const char* message;
  } cases[] = {
      {"not JSON", "{\"entries\": [", "as JSON"},
      {"not an object", "[{\"ts\": 1}]", "does not hold a JSON object"},
      {"not UTF-8", "{\"entries\": [{\"text\": \"\xff\"}]}", "as JSON"},
  };
  for (const auto& c : cases) {
    write_file(file, c.content);
    try {
      parse_time_log_file(file);
      ADD_FAILURE() << c.name;
    } catch (const Error& e) {
      EXPECT_NE(describe(e).find(c.message), std::string::npos) << c.name << ": " << describe(e);
      EXPECT_NE(describe(e).find(file.string()), std::string::npos) << c.name;
    }
    log::Capture logs;
    EXPECT_TRUE(read_time_entry_rows(file).empty()) << c.name;
    EXPECT_EQ(logs.find(spdlog::level::warn, "Skipped time log " + file.string()).size(), 1u);
  }
  // Too large to be a time log: refused before it is read.
  fs::resize_file(file, kMaxTimeLogBytes + 1);
  EXPECT_THROW(parse_time_log_file(file), Error);
  EXPECT_THROW(parse_time_log_file(dir / "missing/data.json"), Error);
}

// A vault with an index and a registry_items_new table, as a rebuild has.
struct RebuildTable : testing::Vault {
  std::shared_ptr<RegistryIndex> index = open();
  fs::path logs = notes / "parsed-time-logs";

  RebuildTable() {
    auto locked = index->lock();
    locked.db().exec(create_items_table_sql(ItemTable::ItemsNew));
  }
  fs::path log(const std::string& rel, const std::string& content) const {
    write_file(logs / rel, content);
    return logs / rel;
  }
  std::uint64_t rebuild(const ProgressSink& progress = {},
                        const std::optional<std::string>& owner = std::nullopt) {
    auto locked = index->lock();
    return rebuild_time_entries(locked.db(), logs, progress, owner);
  }
  std::vector<std::string> rows(const std::string& table = "registry_items_new") {
    auto locked = index->lock();
    return rows_of(locked.db(), table);
  }
};

TEST(RebuildTimeEntries, FindsEveryDataJsonAndSkipsBadFiles) {
  RebuildTable t;
  const auto work = t.log("work/data.json", data_json(R"([{"ts": 10, "hours": 2, "client": "a",
      "project": "p", "category": "c", "text": "t"}, {"text": "no time"}])"));
  const auto crumbs =
      t.log("deep/er/crumbs/data.json",
            data_json(R"([{"ts": 20, "source": "s", "source_detail": "d"}])", "breadcrumb"));
  t.log("work/Data.json", data_json(R"([{"ts": 30}])"));
  t.log("work/notes.json", data_json(R"([{"ts": 40}])"));
  t.log("broken/data.json", "{not json");
  t.log("array/data.json", "[]");
  // A link to a folder is not followed, so its files are not indexed twice.
  fs::create_directory_symlink(t.logs / "work", t.logs / "link");

  log::Capture logs;
  EXPECT_EQ(t.rebuild({}, "me"), 3u);
  EXPECT_EQ(t.rows(), (std::vector<std::string>{
                          crumbs.string() + "#entry-0|breadcrumb|20|s|d||0.0||crumbs|20|me|done",
                          work.string() + "#entry-0|time_entry|10|a|p|c|2.0|t|work|10|me|done",
                          work.string() + "#entry-1|time_entry|-||||0.0|no time|work|0|me|done",
                      }));
  EXPECT_EQ(logs.find(spdlog::level::warn, "Skipped time log").size(), 2u);
  EXPECT_EQ(logs.find(spdlog::level::info, "Found 4 time log files to parse").size(), 1u);
  EXPECT_EQ(logs.find(spdlog::level::info, "Parsed 3 time entries from 4 files in").size(), 1u);
}

TEST(RebuildTimeEntries, ReportsProgressAsThePercentChanges) {
  RebuildTable t;
  Reports empty;
  EXPECT_EQ(t.rebuild(empty.sink()), 0u);
  EXPECT_TRUE(empty.all().empty());

  std::string entries = "[";
  for (int i = 0; i < 200; ++i) entries += std::string(i ? "," : "") + "{\"ts\": 1}";
  t.log("a/data.json", data_json(entries + "]"));
  Reports reports;
  EXPECT_EQ(t.rebuild(reports.sink()), 200u);
  const auto seen = reports.all();
  ASSERT_EQ(seen.size(), 100u);
  EXPECT_EQ(seen.front(),
            (std::pair<std::uint32_t, std::string>{70, "Indexing time entries... 2/200"}));
  EXPECT_EQ(seen.back(),
            (std::pair<std::uint32_t, std::string>{93, "Indexing time entries... 200/200"}));
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; }));
}

TEST(RebuildTimeEntries, AFailedCommitLeavesNoRowsAndNoTransaction) {
  RebuildTable t;
  t.log("a/data.json", data_json(R"([{"ts": 1}])"));
  {
    // Deferred foreign key checks fail at COMMIT, after every insert went in.
    auto locked = t.index->lock();
    auto& db = locked.db();
    db.exec("CREATE TABLE parent (id TEXT PRIMARY KEY)");
    db.exec("PRAGMA foreign_keys = ON");
    db.exec("DROP TABLE registry_items_new");
    db.exec(
        "CREATE TABLE registry_items_new (file_path TEXT PRIMARY KEY REFERENCES parent(id) "
        "DEFERRABLE INITIALLY DEFERRED, item_type TEXT NOT NULL, captured_at INTEGER, status "
        "TEXT, time_client TEXT, time_project TEXT, time_category TEXT, time_hours REAL, "
        "time_text TEXT, time_log_name TEXT, file_mtime INTEGER, identity_id TEXT)");
  }
  EXPECT_THROW(t.rebuild(), SQLite::Exception);
  auto locked = t.index->lock();
  EXPECT_EQ(count_of(locked.db(), "SELECT COUNT(*) FROM registry_items_new"), 0);
  EXPECT_TRUE(locked.db().getHandle() && sqlite3_get_autocommit(locked.db().getHandle()));
  locked.db().exec("PRAGMA foreign_keys = OFF");
}

// The replacement of one file's rows.
struct Incremental : RebuildTable {
  Incremental() { index->owner_identity_id = "me"; }
  // Inserts bare rows (path only) into registry_items.
  void seed(const std::vector<std::string>& paths) {
    auto locked = index->lock();
    SQLite::Statement q(locked.db(),
                        "INSERT INTO registry_items (file_path, item_type) VALUES (?1, 'x')");
    for (const auto& p : paths) {
      q.bind(1, p);
      q.exec();
      q.reset();
    }
  }
  std::vector<std::string> paths(const std::string& table = "registry_items") {
    auto locked = index->lock();
    std::vector<std::string> out;
    SQLite::Statement q(locked.db(), "SELECT file_path FROM " + table + " ORDER BY file_path");
    while (q.executeStep()) out.push_back(q.getColumn(0).getString());
    return out;
  }
};

TEST(IndexTimeEntries, WritesTheRowsTheRebuildWrites) {
  Incremental t;
  const auto health = t.log("gym/data.json", data_json(R"([{"ts": 9, "hours": 1}])", "health"));
  const auto crumbs = t.log("c/data.json", data_json(R"([{"source": "s"}])", "breadcrumb"));
  EXPECT_EQ(index_time_entries(*t.index, health), 1u);
  EXPECT_EQ(index_time_entries(*t.index, crumbs), 1u);
  const auto incremental = t.rows("registry_items");
  // The same files through the rebuild's pass give the same rows, item
  // types included, and the left-behind rebuild table got them as well.
  EXPECT_EQ(t.rows("registry_items_new"), incremental);
  {
    auto locked = t.index->lock();
    locked.db().exec("DELETE FROM registry_items_new");
  }
  EXPECT_EQ(t.rebuild({}, "me"), 2u);
  EXPECT_EQ(t.rows("registry_items_new"), incremental);
  EXPECT_EQ(incremental[1], health.string() + "#entry-0|time_entry|9||||1.0||gym|9|me|done");

  // Without a rebuild table only registry_items is written.
  {
    auto locked = t.index->lock();
    locked.db().exec("DROP TABLE registry_items_new");
  }
  t.log("gym/data.json", data_json(R"([{"ts": 9}, {"ts": 10}])", "health"));
  EXPECT_EQ(index_time_entries(*t.index, health), 2u);
  EXPECT_EQ(t.paths().size(), 3u);
}

TEST(IndexTimeEntries, ReplacesOnlyTheRowsOfExactlyThatFile) {
  Incremental t;
  std::string eleven = "[";
  for (int i = 0; i < 11; ++i) eleven += std::string(i ? "," : "") + "{\"ts\": 1}";
  const auto file = t.log("work_log/100%/data.json", data_json(eleven + "]"));
  ASSERT_EQ(index_time_entries(*t.index, file), 11u);
  const std::string base = (t.logs / "work_log/100%").string();
  const std::string upper = (t.notes / "Parsed-Time-Logs/work_log/100%").string();
  const std::vector<std::string> others = {
      // A wildcard or a letter's case in the path matches only itself.
      (t.logs / "work-log/100%/data.json#entry-0").string(),
      (t.logs / "work_log/100x/data.json#entry-0").string(),
      (t.logs / "work_log/100%/DATA.json#entry-0").string(),
      upper + "/data.json#entry-0",
      // Paths that begin like the file's rows without being one.
      base + "/data.json#entry-x/data.json#entry-0",
      base + "/data.json#entry-",
      base + "/data.json#entry-1a",
      base + "/data.json",
  };
  t.seed(others);

  // Fewer entries now: entry-1 to entry-10 go, entry-0 is written anew.
  t.log("work_log/100%/data.json", data_json("[{\"ts\": 2}]"));
  EXPECT_EQ(index_time_entries(*t.index, file), 1u);
  std::vector<std::string> want = others;
  want.push_back(file.string() + "#entry-0");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(t.paths(), want);
  {
    auto locked = t.index->lock();
    EXPECT_EQ(text_of(locked.db(), "SELECT captured_at FROM registry_items WHERE file_path = '" +
                                       file.string() + "#entry-0'"),
              "2");
  }

  // An empty list removes the file's rows and writes none.
  log::Capture logs;
  t.log("work_log/100%/data.json", data_json("[]"));
  EXPECT_EQ(index_time_entries(*t.index, file), 0u);
  EXPECT_EQ(t.paths().size(), others.size());
  EXPECT_EQ(logs.find(spdlog::level::info,
                      "Updated 0 time_entry from " + file.string() + " (time_log: 100%)")
                .size(),
            1u);
}

TEST(IndexTimeEntries, ABadFileLeavesTheOldRows) {
  Incremental t;
  const auto file = t.log("w/data.json", data_json(R"([{"ts": 1}, {"ts": 2}])"));
  ASSERT_EQ(index_time_entries(*t.index, file), 2u);
  for (const char* bad : {"{\"entries\": [", "[]", "\xff\xfe"}) {
    t.log("w/data.json", bad);
    EXPECT_THROW(index_time_entries(*t.index, file), Error) << bad;
    EXPECT_EQ(t.paths().size(), 2u) << bad;
  }
  fs::remove(file);
  EXPECT_THROW(index_time_entries(*t.index, file), Error);
  EXPECT_EQ(t.paths().size(), 2u);

  // No owner: the rows carry no identity.
  t.index->owner_identity_id.reset();
  t.log("w/data.json", data_json(R"([{"ts": 1}])"));
  EXPECT_EQ(index_time_entries(*t.index, file), 1u);
  auto locked = t.index->lock();
  EXPECT_EQ(count_of(locked.db(), "SELECT COUNT(*) FROM registry_items WHERE identity_id IS NULL"),
            1);
}

}  // namespace
}  // namespace tessaly::services::registry_index
