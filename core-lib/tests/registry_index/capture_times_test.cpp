// Calendar days to epoch seconds in the local zone, and epoch seconds to UTC
// dates, at the edges that matter: zones either side of UTC, a midnight that
// the zone skips, month and year ends, texts that are not days.
#include "core-lib/src/services/registry_index/capture_times.h"

#include <gtest/gtest.h>

#include "item_rows_fixture.h"

namespace tessaly::services::registry_index {
namespace {

using tessaly::testing::ScopedEnv;
using testing::utc;

// Daylight time starts on the second Sunday of March at 00:00 (10 March
// 2024): that midnight does not exist locally.
constexpr const char* kSkipsMidnight = "AAA5BBB,M3.2.0/0,M11.1.0/1";

TEST(CaptureTimes, LocalDayStart) {
  struct Case {
    const char* tz;
    const char* day;
    bool day_after;
    std::optional<std::int64_t> expected;
  };
  const Case cases[] = {
      {"UTC", "2024-05-01", false, utc("2024-05-01 00:00:00")},
      {"UTC+5", "2024-05-01", false, utc("2024-05-01 05:00:00")},
      {"UTC-9", "2024-05-01", false, utc("2024-04-30 15:00:00")},
      {"UTC+5", "2024-05-01", true, utc("2024-05-02 05:00:00")},
      {"UTC+5", "2024-12-31", true, utc("2025-01-01 05:00:00")},
      {"UTC+5", "2024-02-28", true, utc("2024-02-29 05:00:00")},
      {"UTC+5", "2024-02-29", false, utc("2024-02-29 05:00:00")},
      {"UTC", "1969-12-31", false, -86400},
      // The day begins at the first local time there is: 01:00 daylight time.
      {kSkipsMidnight, "2024-03-10", false, utc("2024-03-10 05:00:00")},
      {kSkipsMidnight, "2024-03-09", true, utc("2024-03-10 05:00:00")},
      {kSkipsMidnight, "2024-03-11", false, utc("2024-03-11 04:00:00")},
      {"UTC", "2023-02-29", false, std::nullopt},
      {"UTC", "2024-13-01", false, std::nullopt},
      {"UTC", "2024-04-31", false, std::nullopt},
      {"UTC", "2024-5-1", false, std::nullopt},
      {"UTC", "2024-05-01x", false, std::nullopt},
      {"UTC", " 2024-05-01", false, std::nullopt},
      {"UTC", "2024/05/01", false, std::nullopt},
      {"UTC", "", false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tz) + " " + c.day + (c.day_after ? " (day after)" : ""));
    ScopedEnv tz("TZ", c.tz);
    EXPECT_EQ(local_day_start(c.day, c.day_after), c.expected);
  }
}

TEST(CaptureTimes, UtcDatesWhateverTheZone) {
  ScopedEnv tz("TZ", "UTC-9");
  struct Case {
    std::int64_t seconds;
    std::optional<std::string> date, date_time;
  };
  const Case cases[] = {
      {utc("2024-05-01 23:30:00"), "2024-05-01", "2024-05-01T23:30:00+00:00"},
      {-1, "1969-12-31", "1969-12-31T23:59:59+00:00"},
      {-62167219200, "0000-01-01", "0000-01-01T00:00:00+00:00"},
      {253402300799, "9999-12-31", "9999-12-31T23:59:59+00:00"},
      {-62167219201, std::nullopt, std::nullopt},
      {253402300800, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(utc_date(c.seconds), c.date);
    EXPECT_EQ(utc_date_time(c.seconds), c.date_time);
  }
}

}  // namespace
}  // namespace tessaly::services::registry_index
