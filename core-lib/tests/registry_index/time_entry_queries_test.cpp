// Time-log entries and breadcrumbs read back from their registry_items rows:
// ids from the log name and entry number, titles, summaries, local day
// ranges and what happens to rows and statements that fail.
#include "core-lib/src/services/registry_index/time_entry_queries.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core-lib/src/services/registry_index/item_listing.h"
#include "core-lib/src/services/registry_index/transcriptions.h"
#include "core/src/log.h"
#include "item_rows_fixture.h"

namespace tessaly::services::registry_index {
namespace {

using tessaly::testing::ScopedEnv;
using testing::ItemRowsFixture;
using testing::paths_of;
using testing::Stored;
using testing::utc;
using Strings = std::vector<std::string>;

const std::string kWork = "/v/Registry/parsed-time-logs/work/data.json";
const std::string kCrumbs = "/v/Registry/parsed-time-logs/git/data.json";

struct EntryFixture : ItemRowsFixture {
  ScopedEnv tz{"TZ", "UTC+5"};  // local time is UTC-5

  void add_entry(const std::string& path, const std::string& type, std::optional<std::int64_t> at,
                 const std::vector<std::pair<std::string, Stored>>& columns) {
    add_captured(path, type, at);
    for (const auto& [column, value] : columns) set(path, column, value);
  }
};

// Columns set on one row, and the item's id, title and summary built from it.
struct RowCase {
  const char* name;
  std::vector<std::pair<std::string, Stored>> columns;
  std::string id;
  std::string title;
  std::optional<std::string> description;
};

TEST(TimeEntryRows, ItemsBuiltFromTheRow) {
  const RowCase cases[] = {
      {"all parts, empty project left out",
       {{"time_log_name", "work"},
        {"time_client", "Acme"},
        {"time_project", ""},
        {"time_category", "Design"},
        {"time_hours", 2},
        {"time_text", "Drew the plan"}},
       "time-entry-work-entry-3",
       "work",
       "Acme / Design / 2.00h"},
      {"nothing but the path", {}, "time-entry-unknown-entry-3", "Time Entry", std::nullopt},
      {"zero hours still show",
       {{"time_hours", 0}},
       "time-entry-unknown-entry-3",
       "Time Entry",
       "0.00h"},
      {"hours with two decimals",
       {{"time_project", "Site"}, {"time_hours", 7.5}},
       "time-entry-unknown-entry-3",
       "Time Entry",
       "Site / 7.50h"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EntryFixture f;
    const std::string path = kWork + "#entry-3";
    f.add_entry(path, "time_entry", utc("2024-05-01 03:00:00"), c.columns);
    const auto items = load_time_entry_rows(*f.index, std::nullopt, std::nullopt);
    ASSERT_EQ(items.size(), 1u);
    const RegistryItem& item = items[0];
    EXPECT_EQ(item.id, c.id);
    EXPECT_EQ(item.title, c.title);
    EXPECT_EQ(item.description, c.description);
    EXPECT_EQ(item.type, "time_entry");
    EXPECT_EQ(item.file_path, path);
    EXPECT_EQ(item.status, "done");
    EXPECT_TRUE(item.processed);
    EXPECT_EQ(item.date, "2024-04-30");  // the local day, not the UTC one
    EXPECT_EQ(item.timestamp, utc("2024-05-01 03:00:00") * 1000);
    EXPECT_EQ(item.life_domains, Strings{"Career"});
    EXPECT_TRUE(item.is_from_current_identity);
    EXPECT_TRUE(item.is_accessible);
  }
  EntryFixture f;
  f.add_entry(kWork + "#entry-0", "time_entry", 0, {{"time_text", "Called Bo"}});
  EXPECT_EQ(load_time_entry_rows(*f.index, {}, {}).at(0).transcription, "Called Bo");
}

TEST(BreadcrumbRows, ItemsBuiltFromTheRow) {
  const RowCase cases[] = {
      {"project and hours",
       {{"time_log_name", "git"},
        {"time_client", "Github"},
        {"time_project", "Site"},
        {"time_hours", 7.5},
        {"time_category", "ignored"}},
       "breadcrumb-git-entry-1",
       "Github",
       "Site / 7.5h"},
      {"zero hours left out",
       {{"time_project", "Site"}, {"time_hours", 0}},
       "breadcrumb-unknown-entry-1",
       "Breadcrumb",
       "Site"},
      {"nothing", {{"time_project", ""}}, "breadcrumb-unknown-entry-1", "Breadcrumb", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EntryFixture f;
    const std::string path = kCrumbs + "#entry-1";
    f.add_entry(path, "breadcrumb", utc("2024-05-01 03:00:00"), c.columns);
    const auto items = load_breadcrumb_rows(*f.index, std::nullopt, std::nullopt);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, c.id);
    EXPECT_EQ(items[0].title, c.title);
    EXPECT_EQ(items[0].description, c.description);
    EXPECT_EQ(items[0].type, "breadcrumb");
    EXPECT_EQ(items[0].status, "done");
    EXPECT_EQ(items[0].date, "2024-04-30");
    EXPECT_EQ(items[0].life_domains, std::nullopt);
  }
}

// Entries at the edges of local days (UTC-5), one undated, and rows of other
// types at the same times.
struct RangeFixture : EntryFixture {
  RangeFixture() {
    add_captured("/w#entry-0", "time_entry", utc("2024-05-01 04:59:59"));  // 30 Apr local
    add_captured("/w#entry-1", "time_entry", utc("2024-05-01 05:00:00"));  // 1 May 00:00 local
    add_captured("/w#entry-2", "time_entry", utc("2024-05-02 04:59:59"));  // 1 May 23:59:59 local
    add_captured("/w#entry-3", "time_entry", utc("2024-05-02 05:00:00"));  // 2 May local
    add_captured("/w#entry-4", "time_entry", std::nullopt);
    add_captured("/b#entry-0", "breadcrumb", utc("2024-05-01 05:00:00"));
    add_captured("/b#entry-1", "breadcrumb", utc("2024-05-01 04:59:59"));
    add_captured("/p.md", "photo", utc("2024-05-01 05:00:00"));
  }
};

TEST(TimeEntryRows, LocalDayRanges) {
  using Load = std::vector<RegistryItem> (*)(RegistryIndex&, const std::optional<std::string>&,
                                             const std::optional<std::string>&);
  struct Case {
    const char* name;
    Load load;
    std::optional<std::string> from, to;
    Strings expected;
    const char* tz = "UTC+5";
  };
  const Case cases[] = {
      {"every entry, newest first, undated last",
       load_time_entry_rows,
       {},
       {},
       {"/w#entry-3", "/w#entry-2", "/w#entry-1", "/w#entry-0", "/w#entry-4"}},
      {"one local day",
       load_time_entry_rows,
       "2024-05-01",
       "2024-05-01",
       {"/w#entry-2", "/w#entry-1"}},
      {"the same day in UTC",
       load_time_entry_rows,
       "2024-05-01",
       "2024-05-01",
       {"/w#entry-1", "/w#entry-0"},
       "UTC"},
      {"open end", load_time_entry_rows, "2024-05-02", {}, {"/w#entry-3"}},
      {"open start", load_time_entry_rows, {}, "2024-04-30", {"/w#entry-0"}},
      {"a day that does not parse is ignored",
       load_time_entry_rows,
       "01/05/2024",
       "2024-04-30",
       {"/w#entry-0"}},
      {"breadcrumbs only", load_breadcrumb_rows, {}, {}, {"/b#entry-0", "/b#entry-1"}},
      {"breadcrumbs of a local day",
       load_breadcrumb_rows,
       "2024-05-01",
       "2024-05-01",
       {"/b#entry-0"}},
  };
  RangeFixture f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv tz("TZ", c.tz);
    EXPECT_EQ(paths_of(c.load(*f.index, c.from, c.to)), c.expected);
  }
  const auto all = load_time_entry_rows(*f.index, {}, {});
  EXPECT_EQ(all.back().date, "unknown");
  EXPECT_EQ(all.back().timestamp, 0);
}

TEST(TimeEntryRows, UnreadableRowsAreLoggedAndSkipped) {
  EntryFixture f;
  f.add_entry("/w#entry-0", "time_entry", 1, {{"time_hours", "two"}});
  f.add_entry("/w#entry-1", "time_entry", 2, {});
  f.add_entry("/b#entry-0", "breadcrumb", 1, {{"time_hours", "lots"}});
  log::Capture logs;
  EXPECT_EQ(paths_of(load_time_entry_rows(*f.index, {}, {})), Strings{"/w#entry-1"});
  EXPECT_TRUE(load_breadcrumb_rows(*f.index, {}, {}).empty());
  const auto entry = logs.find(spdlog::level::warn, "Failed to parse time entry row: ");
  ASSERT_EQ(entry.size(), 1u);
  EXPECT_NE(entry[0].message.find("time_hours"), std::string::npos);
  EXPECT_EQ(logs.find(spdlog::level::warn, "Failed to parse breadcrumb row: ").size(), 1u);
}

// A statement that fails while it runs (here: interrupted on every step) is
// an error of every listing, never a shorter list that looks complete.
TEST(IndexListings, AFailingStatementIsAnError) {
  const std::pair<const char*, std::function<void(RegistryIndex&)>> listings[] = {
      {"items", [](RegistryIndex& i) { get_items(i, {}); }},
      {"time entries", [](RegistryIndex& i) { load_time_entry_rows(i, {}, {}); }},
      {"breadcrumbs", [](RegistryIndex& i) { load_breadcrumb_rows(i, {}, {}); }},
      {"transcriptions", [](RegistryIndex& i) { list_transcriptions(i); }},
  };
  for (const auto& [name, list] : listings) {
    SCOPED_TRACE(name);
    EntryFixture f;
    f.add_captured("/w#entry-0", "time_entry", 1);
    f.add_captured("/b#entry-0", "breadcrumb", 1);
    f.add_captured("/v.md", "voice_memo", 1);
    {
      auto locked = f.index->lock();
      sqlite3_progress_handler(
          locked.db().getHandle(), 1, [](void*) { return 1; }, nullptr);
    }
    EXPECT_THROW(list(*f.index), SQLite::Exception);
    auto locked = f.index->lock();
    sqlite3_progress_handler(locked.db().getHandle(), 0, nullptr, nullptr);
  }
}

}  // namespace
}  // namespace tessaly::services::registry_index
