// Items read from registry_items rows, and the filtered listing of them: ids,
// titles, local dates and saturating timestamps, type, status and local day
// filters, ordering, and 64-bit paging.
#include "core-lib/src/services/registry_index/item_listing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "core/src/clock.h"
#include "core/src/log.h"
#include "core/src/serial/serial.h"
#include "item_rows_fixture.h"

namespace tessaly::services::registry_index {
namespace {

using tessaly::testing::ScopedEnv;
using testing::ItemRowsFixture;
using testing::paths_of;
using testing::Stored;
using testing::utc;
using Strings = std::vector<std::string>;

constexpr std::int64_t kI64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kI64Min = std::numeric_limits<std::int64_t>::min();

struct ItemFixture : ItemRowsFixture {
  // Local time is five hours behind UTC, so local and UTC days differ.
  ScopedEnv tz{"TZ", "UTC+5"};

  RegistryItem item_of(const std::string& path) {
    auto locked = index->lock();
    SQLite::Statement q(locked.db(), "SELECT " + std::string(item_columns_sql()) +
                                         " FROM registry_items WHERE file_path = ?1");
    q.bind(1, path);
    if (!q.executeStep()) throw std::runtime_error("no row " + path);
    return registry_item_from_row(q);
  }
};

TEST(RegistryItemRow, IdTitleDateAndTimestamp) {
  // "Today" for capture times that name no date.
  ManualClock clock(std::chrono::sys_days(std::chrono::year(2030) / 6 / 15) +
                    std::chrono::hours(12));
  ScopedClock use_clock(clock);
  struct Case {
    const char* name;
    std::string path;
    std::string type;
    std::vector<std::pair<std::string, Stored>> columns;
    std::string id;
    std::string title;
    std::string date;
    std::int64_t timestamp;
    bool processed;
  };
  const std::int64_t may1 = utc("2024-05-01 03:00:00");  // still 30 April locally
  const Case cases[] = {
      {"photo with uuid",
       "/r/a/photos/p.md",
       "photo",
       {{"photo_uuid", "P-1"}, {"captured_at", may1}},
       "photo-P-1",
       "Photo",
       "2024-04-30",
       may1 * 1000,
       true},
      {"photo without uuid",
       "/r/a/photos/q.md",
       "photo",
       {},
       "photo-unknown",
       "Photo",
       "unknown",
       0,
       true},
      {"video",
       "/r/a/media/v.md",
       "video",
       {{"photo_uuid", "V"}, {"status", "pending"}},
       "video-V",
       "Video",
       "unknown",
       0,
       false},
      {"voice memo",
       "/r/a/voice/2024-05-01 memo.md",
       "voice_memo",
       {},
       "voice-memo-2024-05-01 memo",
       "Voice Memo",
       "unknown",
       0,
       true},
      {"voice memo without a file name",
       "/r/a/voice/",
       "voice_memo",
       {},
       "voice-memo-unknown",
       "Voice Memo",
       "unknown",
       0,
       true},
      {"voice memo named ..",
       "/r/a/voice/..",
       "voice_memo",
       {},
       "voice-memo-unknown",
       "Voice Memo",
       "unknown",
       0,
       true},
      {"time entry",
       "/r/parsed-time-logs/work/data.json#entry-3",
       "time_entry",
       {},
       "time-entry-data-entry-3",
       "Time Entry",
       "unknown",
       0,
       true},
      {"other type", "/r/x.md", "note", {}, "note-unknown", "Item", "unknown", 0, true},
      {"status differs in case only",
       "/r/c.md",
       "photo",
       {{"status", "Done"}},
       "photo-unknown",
       "Photo",
       "unknown",
       0,
       false},
      {"fractional seconds",
       "/r/f.md",
       "photo",
       {{"captured_at", 1.9999}},
       "photo-unknown",
       "Photo",
       "1969-12-31",
       1999,
       true},
      {"before 1970 truncates toward zero",
       "/r/n.md",
       "photo",
       {{"captured_at", -1.5}},
       "photo-unknown",
       "Photo",
       "1969-12-31",
       -1500,
       true},
      {"large, still exact",
       "/r/l.md",
       "photo",
       {{"captured_at", 9.21e15}},
       "photo-unknown",
       "Photo",
       "2030-06-15",
       9'210'000'000'000'000'000,
       true},
      {"beyond the range saturates",
       "/r/h.md",
       "photo",
       {{"captured_at", 1e300}},
       "photo-unknown",
       "Photo",
       "2030-06-15",
       kI64Max,
       true},
      {"far before saturates",
       "/r/m.md",
       "photo",
       {{"captured_at", -1e300}},
       "photo-unknown",
       "Photo",
       "2030-06-15",
       kI64Min,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ItemFixture f;
    f.add_captured(c.path, c.type, std::nullopt);
    for (const auto& [column, value] : c.columns) f.set(c.path, column, value);
    const RegistryItem item = f.item_of(c.path);
    EXPECT_EQ(item.id, c.id);
    EXPECT_EQ(item.title, c.title);
    EXPECT_EQ(item.type, c.type);
    EXPECT_EQ(item.date, c.date);
    EXPECT_EQ(item.timestamp, c.timestamp);
    EXPECT_EQ(item.processed, c.processed);
    EXPECT_EQ(item.file_path, c.path);
    EXPECT_EQ(item.description, std::nullopt);
    EXPECT_TRUE(item.is_from_current_identity);
    EXPECT_TRUE(item.is_accessible);
  }
}

TEST(RegistryItemRow, DateFollowsTheZoneInEffect) {
  ItemFixture f;
  f.add_captured("/r/p.md", "photo", utc("2024-05-01 03:00:00"));
  EXPECT_EQ(f.item_of("/r/p.md").date, "2024-04-30");
  ScopedEnv east("TZ", "UTC-9");
  EXPECT_EQ(f.item_of("/r/p.md").date, "2024-05-01");
}

TEST(RegistryItemRow, CopiesColumnsAndSplitsLists) {
  ItemFixture f;
  const std::string p = "/r/a/photos/p.md";
  f.add_captured(p, "photo", 0, "done");
  const std::pair<const char*, Stored> columns[] = {
      {"visual_status", "done"},    {"audio_status", "pending"}, {"photo_uuid", "U"},
      {"media_type", "image"},      {"is_favorite", 2},          {"is_hidden", 0},
      {"caption", "A kite"},        {"transcription", "words"},  {"voice_source", "AppRecorded"},
      {"identity_id", "ann"},       {"source_file", "/m/x.jpg"}, {"source_file_xxhash", "h"},
      {"life_domains", "Health"},   {"transcript_only", 1},      {"people", "Ann , Bo"},
      {"location_name", "Harbour"}, {"locality", "Leith"},       {"albums", ""},
  };
  for (const auto& [column, value] : columns) f.set(p, column, value);
  const RegistryItem item = f.item_of(p);
  EXPECT_EQ(item.visual_status, "done");
  EXPECT_EQ(item.audio_status, "pending");
  EXPECT_EQ(item.media_type, "image");
  EXPECT_EQ(item.is_favorite, true);
  EXPECT_EQ(item.is_hidden, false);
  EXPECT_EQ(item.caption, "A kite");
  EXPECT_EQ(item.transcription, "words");
  EXPECT_EQ(item.voice_source, "AppRecorded");
  EXPECT_EQ(item.identity_id, "ann");
  EXPECT_EQ(item.source_file, "/m/x.jpg");
  EXPECT_EQ(item.source_file_xxhash, "h");
  EXPECT_EQ(item.life_domains, Strings{"Health"});
  EXPECT_EQ(item.transcript_only, true);
  EXPECT_EQ(item.people, (Strings{"Ann", "Bo"}));
  EXPECT_EQ(item.location_name, "Harbour");
  EXPECT_EQ(item.locality, "Leith");
  EXPECT_EQ(item.albums, std::nullopt);
  EXPECT_EQ(item.date, "1969-12-31");
  // Absent description is written as null; an absent list is left out.
  const std::string json = serial::write_json_text(item, {.indent = 0});
  EXPECT_NE(json.find("\"description\":null"), std::string::npos) << json;
  EXPECT_EQ(json.find("\"albums\""), std::string::npos) << json;
}

TEST(RegistryItemRow, RowsThatCannotBeReadAreSkippedAndLogged) {
  struct Case {
    const char* column;
    Stored value;
    const char* message;
  };
  const Case cases[] = {
      {"status", nullptr, "Column status is not text"},
      {"file_path", nullptr, "Column file_path is not text"},
      {"is_favorite", "yes", "Column is_favorite is not an integer"},
      {"captured_at", "soon", "Column captured_at_epoch is not a number"},
      {"is_hidden", 2.5, "Column is_hidden is not an integer"},
      {"transcript_only", "no", "Column transcript_only is not an integer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    ItemFixture f;
    f.add_captured("/r/good.md", "photo", 10);
    f.add_captured("/r/bad.md", "photo", 20);
    f.set("/r/bad.md", c.column, c.value);
    log::Capture logs;
    EXPECT_EQ(paths_of(get_items(*f.index, {})), Strings{"/r/good.md"});
    const auto warnings = logs.find(spdlog::level::warn, "Failed to parse row: ");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].message.find(c.message), std::string::npos) << warnings[0].message;
  }
}

// Local time is UTC-5 throughout; the rows sit at the edges of local days.
struct ListingFixture : ItemFixture {
  ListingFixture() {
    add_captured("p1", "photo", utc("2024-05-01 04:59:59"), "done");     // 30 Apr 23:59:59 local
    add_captured("p2", "photo", utc("2024-05-01 05:00:00"), "pending");  // 1 May 00:00 local
    add_captured("v1", "video", utc("2024-05-02 04:59:59"), "done");     // 1 May 23:59:59 local
    add_captured("m1", "voice_memo", utc("2024-05-02 05:00:00"), "failed");  // 2 May 00:00 local
    add_captured("t1", "time_entry", utc("2024-05-01 12:00:00"), "done");
    add_captured("b1", "breadcrumb", utc("2024-05-01 12:00:00"), "done");
    add_captured("u1", "photo", std::nullopt, "done");
  }
};

TEST(RegistryItemListing, FiltersOrderAndPages) {
  constexpr std::uint64_t kU32Max = std::numeric_limits<std::uint32_t>::max();
  constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    const char* name;
    ItemQuery query;
    Strings expected;
    const char* tz = "UTC+5";
  };
  const Case cases[] = {
      {"everything, newest first, undated last", {}, {"m1", "v1", "p2", "p1", "u1"}},
      {"one type", {.item_type = "photo"}, {"p2", "p1", "u1"}},
      {"time entries are never listed here", {.item_type = "time_entry"}, {}},
      {"nor breadcrumbs", {.item_type = "breadcrumb"}, {}},
      {"a type text is a value, not SQL", {.item_type = "photo' OR '1'='1"}, {}},
      {"one status", {.status = "done"}, {"v1", "p1", "u1"}},
      {"status compares exactly", {.status = "Done"}, {}},
      {"type and status", {.item_type = "photo", .status = "pending"}, {"p2"}},
      {"one local day", {.date_from = "2024-05-01", .date_to = "2024-05-01"}, {"v1", "p2"}},
      {"the same day in UTC",
       {.date_from = "2024-05-01", .date_to = "2024-05-01"},
       {"p2", "p1"},
       "UTC"},
      {"from a day on", {.date_from = "2024-05-01"}, {"m1", "v1", "p2"}},
      {"up to a day", {.date_to = "2024-04-30"}, {"p1"}},
      {"day and status", {.date_from = "2024-05-01", .status = "done"}, {"v1"}},
      {"a day that does not parse is ignored",
       {.date_from = "2024-5-1"},
       {"m1", "v1", "p2", "p1", "u1"}},
      {"nor does a day that does not exist",
       {.date_to = "2024-02-30"},
       {"m1", "v1", "p2", "p1", "u1"}},
      {"first page", {.page = 0, .page_size = 2}, {"m1", "v1"}},
      {"second page", {.page = 1, .page_size = 2}, {"p2", "p1"}},
      {"last page", {.page = 2, .page_size = 2}, {"u1"}},
      {"empty page size", {.page = 0, .page_size = 0}, {}},
      {"everything in one page", {.page = 0, .page_size = kU32Max}, {"m1", "v1", "p2", "p1", "u1"}},
      {"the largest page size", {.page = 0, .page_size = kU64Max}, {"m1", "v1", "p2", "p1", "u1"}},
      // An offset of 2^32 rows: in 32 bits it would wrap to 0 and list the
      // first rows again.
      {"offset beyond 32 bits", {.page = 2, .page_size = 2147483648u}, {}},
      {"page beyond 32 bits", {.page = 4294967297u, .page_size = 1}, {}},
      {"offset beyond 64 bits saturates", {.page = kU64Max, .page_size = kU64Max}, {}},
  };
  ListingFixture f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv tz("TZ", c.tz);
    EXPECT_EQ(paths_of(get_items(*f.index, c.query)), c.expected);
  }
}

TEST(RegistryItemListing, ItemsCarryLocalDates) {
  ListingFixture f;
  const auto items = get_items(*f.index, {.item_type = "photo"});
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].date, "2024-05-01");
  EXPECT_EQ(items[1].date, "2024-04-30");
  EXPECT_EQ(items[2].date, "unknown");
  EXPECT_EQ(items[2].timestamp, 0);
}

}  // namespace
}  // namespace tessaly::services::registry_index
