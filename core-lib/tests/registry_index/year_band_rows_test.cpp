// The rows of the year-band statistics as records (strict INTEGER counts, a
// 32-bit year, UTC dates) and the bands built from them in a zone that is not
// UTC.
#include "core-lib/src/services/registry_index/year_band_rows.h"

#include <gtest/gtest.h>

#include "core-lib/src/services/registry_index/statistics.h"
#include "item_rows_fixture.h"

namespace tessaly::services::registry_index {
namespace {

using tessaly::testing::ScopedEnv;
using testing::ItemRowsFixture;
using testing::utc;

// Runs `SELECT <values>` with each value named after its column, and hands
// the one row to `convert`.
template <class F>
auto convert_row(const std::vector<std::string>& names, const std::vector<std::string>& values,
                 F convert) {
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    sql += (i ? ", " : "") + values[i] + " AS " + names[i];
  }
  SQLite::Database db(":memory:");
  SQLite::Statement q(db, sql);
  q.executeStep();
  return convert(q);
}

const std::vector<std::string> kYearColumns = {"year",         "total",          "processed",
                                               "photos",       "videos",         "voice_memos",
                                               "time_entries", "earliest_epoch", "latest_epoch"};
const std::vector<std::string> kWeekColumns = {"year",   "week_num", "total",      "processed",
                                               "photos", "videos",   "voice_memos"};

TEST(YearBandRow, Conversion) {
  ScopedEnv tz("TZ", "UTC+5");  // dates are UTC all the same
  struct Case {
    const char* name;
    std::vector<std::string> values;
    std::string earliest, latest;  // or, when `error` is set, nothing
    const char* error = nullptr;
  };
  const Case cases[] = {
      {"same second",
       {"2024", "3", "1", "1", "1", "1", "0", "1714522200", "1714522200"},
       "2024-05-01",
       "2024-05-01"},
      {"fractional epochs, early in the UTC day",
       {"2024", "3", "1", "1", "1", "1", "0", "1714521600.9", "1714539600.5"},
       "2024-05-01",
       "2024-05-01"},
      {"before 1970",
       {"1969", "1", "0", "1", "0", "0", "0", "-1", "-1"},
       "1969-12-31",
       "1969-12-31"},
      {"no epochs", {"2024", "1", "0", "1", "0", "0", "0", "NULL", "NULL"}, "", ""},
      {"epoch as text",
       {"2024", "1", "0", "1", "0", "0", "0", "0", "'x'"},
       "",
       "",
       "Column latest_epoch is not a number"},
      {"epoch past the year 9999",
       {"2024", "1", "0", "1", "0", "0", "0", "1e15", "0"},
       "",
       "1970-01-01"},
      {"year beyond 32 bits",
       {"2147483648", "1", "0", "1", "0", "0", "0", "0", "0"},
       "",
       "",
       "Column year is not a 32-bit integer"},
      {"year as text",
       {"'2024'", "1", "0", "1", "0", "0", "0", "0", "0"},
       "",
       "",
       "Column year is not an integer"},
      {"count NULL",
       {"2024", "NULL", "0", "1", "0", "0", "0", "0", "0"},
       "",
       "",
       "Column total is not an integer"},
      {"count REAL",
       {"2024", "1", "0.0", "1", "0", "0", "0", "0", "0"},
       "",
       "",
       "Column processed is not an integer"},
      {"count negative",
       {"2024", "1", "0", "1", "0", "0", "-1", "0", "0"},
       "",
       "",
       "Column time_entries is negative"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.error) {
      try {
        convert_row(kYearColumns, c.values, year_band_from_row);
        ADD_FAILURE() << "no error";
      } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), c.error);
      }
      continue;
    }
    const YearBand band = convert_row(kYearColumns, c.values, year_band_from_row);
    EXPECT_EQ(band.year, std::stoi(c.values[0]));
    EXPECT_EQ(band.total_assets, std::stoull(c.values[1]));
    EXPECT_EQ(band.earliest_date, c.earliest);
    EXPECT_EQ(band.latest_date, c.latest);
    EXPECT_TRUE(band.weeks.empty());
    EXPECT_EQ(band.currently_processing_month, std::nullopt);
  }
}

TEST(YearBandRow, WeekConversion) {
  EXPECT_EQ(convert_row(kWeekColumns, {"2024", "0", "5", "4", "3", "2", "1"}, week_row_from_row),
            (WeekRow{2024, 0, 5, 4, 3, 2, 1}));
  EXPECT_THROW(
      convert_row(kWeekColumns, {"2024", "NULL", "5", "4", "3", "2", "1"}, week_row_from_row),
      Error);
  EXPECT_THROW(
      convert_row(kWeekColumns, {"2024", "4294967296", "5", "4", "3", "2", "1"}, week_row_from_row),
      Error);
  EXPECT_THROW(
      convert_row(kWeekColumns, {"2024", "1", "5", "4", "'3'", "2", "1"}, week_row_from_row),
      Error);
}

TEST(YearBands, YearsWeeksAndDatesAreUtc) {
  ItemRowsFixture f;
  ScopedEnv tz("TZ", "UTC+5");
  // 31 December 2024 at 22:00 locally is already 2025 in UTC: the 2025 band,
  // its week 0 (1 January 2025 is a Wednesday, before the year's first Monday).
  f.add_captured("/late.md", "photo", utc("2025-01-01 03:00:00"));
  f.add_captured("/june.md", "video", utc("2024-06-01 12:00:00"), nullptr);
  const auto bands = registry_stats(*f.index, std::nullopt);
  ASSERT_EQ(bands.size(), 2u);
  EXPECT_EQ(bands[0].year, 2025);
  EXPECT_EQ(bands[0].earliest_date, "2025-01-01");
  EXPECT_EQ(bands[0].latest_date, "2025-01-01");
  EXPECT_EQ(bands[0].weeks.at(0).photos, 1u);
  EXPECT_EQ(bands[0].processed_assets, 1u);
  // A year whose rows all lack a status still counts, with none processed.
  EXPECT_EQ(bands[1].year, 2024);
  EXPECT_EQ(bands[1].total_videos, 1u);
  EXPECT_EQ(bands[1].processed_assets, 0u);
}

TEST(YearBands, RowsWithoutAYearStayOutOfEveryBand) {
  ItemRowsFixture f;
  f.add_captured("/p.md", "photo", utc("2024-06-01 12:00:00"));
  // A breadcrumb timestamp in milliseconds lands past the year 9999; a text
  // is no time at all. Neither may break or distort the other bands.
  f.add_captured("/b#entry-0", "breadcrumb", 1'717'243'200'000'000);
  f.add_captured("/c.md", "photo", std::nullopt);
  f.set("/c.md", "captured_at", "soon");
  const auto bands = registry_stats(*f.index, std::nullopt);
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_EQ(bands[0].year, 2024);
  EXPECT_EQ(bands[0].total_assets, 1u);
}

}  // namespace
}  // namespace tessaly::services::registry_index
