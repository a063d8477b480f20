#include "core/src/serial/rfc3339.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessaly::serial {
namespace {
using namespace std::chrono;

TimePoint at(int64_t secs, int64_t nanos = 0) {
  return TimePoint(duration_cast<TimePoint::duration>(seconds(secs) + nanoseconds(nanos)));
}

// 2024-05-01T12:00:00Z
constexpr int64_t kMay2024 = 1714564800;

TEST(Rfc3339Format, FewestDigitsThatHoldTheNanoseconds) {
  struct Row {
    TimePoint tp;
    const char* plus_zero;
  };
  const std::vector<Row> rows = {
      {at(0), "1970-01-01T00:00:00+00:00"},
      {at(kMay2024), "2024-05-01T12:00:00+00:00"},
      {at(kMay2024, 500'000'000), "2024-05-01T12:00:00.500+00:00"},
      {at(kMay2024, 1'000'000), "2024-05-01T12:00:00.001+00:00"},
      {at(kMay2024, 120'000'000), "2024-05-01T12:00:00.120+00:00"},
      {at(kMay2024, 1'000), "2024-05-01T12:00:00.000001+00:00"},
      {at(kMay2024, 1'500'000 + 1'000), "2024-05-01T12:00:00.001501+00:00"},
      {at(kMay2024, 1), "2024-05-01T12:00:00.000000001+00:00"},
      {at(kMay2024, 123'456'789), "2024-05-01T12:00:00.123456789+00:00"},
      {at(1709251199), "2024-02-29T23:59:59+00:00"},
      // Before 1970 the fraction still counts forward from its second.
      {at(0, -1), "1969-12-31T23:59:59.999999999+00:00"},
      {at(0, -500'000'000), "1969-12-31T23:59:59.500+00:00"},
      {at(-14182940), "1969-07-20T20:17:40+00:00"},
      {at(-2208988800), "1900-01-01T00:00:00+00:00"},
      // The ends of what the clock holds.
      {TimePoint::max(), "2262-04-11T23:47:16.854775807+00:00"},
      {TimePoint::min(), "1677-09-21T00:12:43.145224192+00:00"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(format_rfc3339_utc(row.tp), row.plus_zero);
    std::string z = row.plus_zero;
    z.replace(z.size() - 6, 6, "Z");
    EXPECT_EQ(format_rfc3339_utc(row.tp, Offset::z), z);
  }
}

TEST(Rfc3339Format, FixedDigitsCutWithoutRounding) {
  const TimePoint tp = at(kMay2024, 999'999'999);
  struct Row {
    int digits;
    const char* expected;
  };
  const std::vector<Row> rows = {
      {0, "2024-05-01T12:00:00Z"},           {1, "2024-05-01T12:00:00.9Z"},
      {3, "2024-05-01T12:00:00.999Z"},       {6, "2024-05-01T12:00:00.999999Z"},
      {9, "2024-05-01T12:00:00.999999999Z"}, {12, "2024-05-01T12:00:00.999999999Z"},
      {-1, "2024-05-01T12:00:00Z"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(format_rfc3339_utc_fixed(tp, row.digits, Offset::z), row.expected) << row.digits;
  }
  EXPECT_EQ(format_rfc3339_utc_fixed(at(kMay2024), 3), "2024-05-01T12:00:00.000+00:00");
  EXPECT_EQ(format_rfc3339_utc_fixed(at(0, -1), 3), "1969-12-31T23:59:59.999+00:00");
}

TEST(Rfc3339Parse, AcceptsTheFormsOfTheStandard) {
  struct Row {
    const char* text;
    TimePoint expected;
  };
  const std::vector<Row> rows = {
      {"1970-01-01T00:00:00Z", at(0)},
      {"2024-05-01T12:00:00Z", at(kMay2024)},
      {"2024-05-01t12:00:00z", at(kMay2024)},
      {"2024-05-01 12:00:00+00:00", at(kMay2024)},
      {"2024-05-01T12:00:00-00:00", at(kMay2024)},
      {"2024-05-01T14:30:00+02:30", at(kMay2024)},
      {"2024-01-31T23:30:00-05:00", at(1706761800)},  // 2024-02-01T04:30:00Z
      {"2024-05-01T12:00:00.5Z", at(kMay2024, 500'000'000)},
      {"2024-05-01T12:00:00.500+00:00", at(kMay2024, 500'000'000)},
      {"2024-05-01T12:00:00.000001Z", at(kMay2024, 1'000)},
      {"2024-05-01T12:00:00.123456789Z", at(kMay2024, 123'456'789)},
      {"2024-05-01T12:00:00.0000000Z", at(kMay2024)},
      // Past nine digits the fraction is cut, never rounded up.
      {"2024-05-01T12:00:00.1234567890Z", at(kMay2024, 123'456'789)},
      {"2024-05-01T12:00:00.99999999999999999999Z", at(kMay2024, 999'999'999)},
      {"2024-02-29T23:59:59Z", at(1709251199)},
      {"2000-02-29T00:00:00Z", at(951782400)},
      {"1969-07-20T20:17:40Z", at(-14182940)},
      {"1969-12-31T23:59:59.999999999Z", at(0, -1)},
      {"1900-01-01T00:00:00Z", at(-2208988800)},
      {"2016-12-31T23:59:60Z", at(1483228800)},  // leap second: 2017-01-01T00:00:00Z
      {"2262-04-11T23:47:16.854775807Z", TimePoint::max()},
      {"1677-09-21T00:12:43.145224192Z", TimePoint::min()},
  };
  for (const auto& row : rows) {
    auto got = parse_rfc3339(row.text);
    ASSERT_TRUE(got.has_value()) << row.text;
    EXPECT_EQ(*got, row.expected) << row.text << " read as " << format_rfc3339_utc(*got);
  }
}

TEST(Rfc3339Parse, RejectsWhatIsNotAnRfc3339Time) {
  const std::vector<const char*> rows = {
      "",
      "2024-05-01",
      "2024-05-01T12:00:00",
      "2024-05-01T12:00Z",
      "2024-13-01T12:00:00Z",
      "2024-00-01T12:00:00Z",
      "2024-05-32T12:00:00Z",
      "2024-05-00T12:00:00Z",
      "2024-02-30T12:00:00Z",
      "2023-02-29T12:00:00Z",
      "1900-02-29T12:00:00Z",
      "2024-04-31T12:00:00Z",
      "2024-05-01T24:00:00Z",
      "2024-05-01T12:60:00Z",
      "2024-05-01T12:00:61Z",
      "2024-05-01T12:00:00Z junk",
      "2024-05-01T12:00:00ZZ",
      "2024-05-01T12:00:00Z ",
      " 2024-05-01T12:00:00Z",
      "2024-05-01T12:00:00.Z",
      "2024-05-01T12:00:00,5Z",
      "2024-05-01T12:00:00+2:00",
      "2024-05-01T12:00:00+0200",
      "2024-05-01T12:00:00+02",
      "2024-05-01T12:00:00+24:00",
      "2024-05-01T12:00:00+02:60",
      "2024-05-01T12:00:00UTC",
      "2024-05-01x12:00:00Z",
      "2024-05-01  12:00:00Z",
      "24-05-01T12:00:00Z",
      "+2024-05-01T12:00:00Z",
      "2024-5-01T12:00:00Z",
      "2024-05-01T1:00:00Z",
      "２０２４-05-01T12:00:00Z",
      // Outside what the system clock can hold (an Instant holds them).
      "9999-12-31T23:59:59Z",
      "2262-04-11T23:47:16.854775808Z",
      "1677-09-21T00:12:43.145224191Z",
      "1600-01-01T00:00:00Z",
  };
  for (const char* text : rows) {
    EXPECT_EQ(parse_rfc3339(text), std::nullopt) << text;
  }
}

TEST(Rfc3339Parse, UtcWordOnlyWhenAsked) {
  for (const char* text :
       {"2024-05-01T12:00:00UTC", "2024-05-01 12:00:00utc", "2024-05-01T12:00:00Utc"}) {
    EXPECT_EQ(parse_rfc3339(text), std::nullopt) << text;
    EXPECT_EQ(parse_rfc3339(text, {.accept_utc_word = true}), at(kMay2024)) << text;
  }
  EXPECT_EQ(parse_rfc3339("2024-05-01T12:00:00 UTC", {.accept_utc_word = true}), std::nullopt);
  EXPECT_EQ(parse_rfc3339("2024-05-01T12:00:00UT", {.accept_utc_word = true}), std::nullopt);
}

TEST(Rfc3339, FormatThenParseGivesTheSameInstant) {
  const std::vector<TimePoint> points = {
      at(0),
      at(0, -1),
      at(-1, 1),
      at(kMay2024, 7),
      at(kMay2024, 70'000),
      at(int64_t{-86400} * 365 * 250, 123'000'000),
      TimePoint::max(),
      TimePoint::min(),
  };
  for (const auto& tp : points) {
    for (Offset offset : {Offset::plus_zero, Offset::z}) {
      const std::string text = format_rfc3339_utc(tp, offset);
      EXPECT_EQ(parse_rfc3339(text), tp) << text;
    }
  }
}

// --- instants over every year a date-time can name

Instant instant(int64_t secs, int64_t nanos = 0) {
  return Instant::from_parts(sys_seconds(seconds(secs)), nanos);
}

// 0000-01-01T00:00:00Z and 9999-12-31T23:59:59Z.
constexpr int64_t kYear0 = -62'167'219'200;
constexpr int64_t kYear9999End = 253'402'300'799;

TEST(Rfc3339Instant, ReadsAndWritesBackEveryYear) {
  struct Row {
    const char* text;
    Instant expected;
    const char* written;  // format_rfc3339_utc(expected, Offset::z)
  };
  const std::vector<Row> rows = {
      {"0001-01-01T00:00:00Z", instant(-62'135'596'800), "0001-01-01T00:00:00Z"},
      {"0000-01-01T00:00:00Z", instant(kYear0), "0000-01-01T00:00:00Z"},
      {"0000-02-29T12:00:00Z", instant(kYear0 + 59 * 86'400 + 43'200), "0000-02-29T12:00:00Z"},
      {"0000-01-01T00:30:00-01:00", instant(kYear0 + 5400), "0000-01-01T01:30:00Z"},
      {"9999-12-31T23:59:59.999999999Z", instant(kYear9999End, 999'999'999),
       "9999-12-31T23:59:59.999999999Z"},
      {"9999-12-31T23:59:59.1234567891234Z", instant(kYear9999End, 123'456'789),
       "9999-12-31T23:59:59.123456789Z"},
      {"1600-01-01T00:00:00.5Z", instant(-11'676'096'000, 500'000'000), "1600-01-01T00:00:00.500Z"},
      {"1677-09-21T00:12:43.145224191Z", instant(-9'223'372'037, 145'224'191),
       "1677-09-21T00:12:43.145224191Z"},
      {"2262-04-11T23:47:16.854775808Z", instant(9'223'372'036, 854'775'808),
       "2262-04-11T23:47:16.854775808Z"},
      {"2024-05-01T12:00:00.000001+00:00", instant(kMay2024, 1'000), "2024-05-01T12:00:00.000001Z"},
      {"1969-12-31T23:59:59.999999999Z", instant(-1, 999'999'999),
       "1969-12-31T23:59:59.999999999Z"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    auto got = parse_rfc3339_instant(row.text);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, row.expected) << format_rfc3339_utc(*got, Offset::z);
    EXPECT_EQ(format_rfc3339_utc(*got, Offset::z), row.written);
    EXPECT_EQ(parse_rfc3339_instant(row.written), row.expected);
  }
}

TEST(Rfc3339Instant, RefusesWhatCannotBeWrittenBackInTheSameForm) {
  for (const char* text : {
           "0000-01-01T00:30:00+01:00",  // the year -1 in UTC
           "9999-12-31T23:30:00-01:00",  // the year 10000 in UTC
           "9999-12-31T23:59:60Z",       // a leap second into the year 10000
           "10000-01-01T00:00:00Z",
           "-0001-01-01T00:00:00Z",
           "+2024-05-01T12:00:00Z",
           "2024-05-01T12:00:00.Z",
           "2024-05-01T12:00:00.5.5Z",
           "0000-02-30T00:00:00Z",
       }) {
    EXPECT_EQ(parse_rfc3339_instant(text), std::nullopt) << text;
  }
}

TEST(Rfc3339Instant, YearsOutsideTheFormAreWrittenInTheExpandedForm) {
  EXPECT_EQ(format_rfc3339_utc(instant(kYear0 - 3600)), "-0001-12-31T23:00:00+00:00");
  EXPECT_EQ(format_rfc3339_utc(instant(kYear9999End + 1), Offset::z), "+10000-01-01T00:00:00Z");
  EXPECT_EQ(format_rfc3339_utc_fixed(instant(kYear0 - 1, 5), 9),
            "-0001-12-31T23:59:59.000000005+00:00");
}

TEST(Instant, ConvertsExactlyFromAndToTheSystemClock) {
  // From time points of any tick length, before and after 1970.
  EXPECT_EQ(Instant(sys_days(2024y / 5 / 1) + 12h), instant(kMay2024));
  EXPECT_EQ(Instant(sys_days(2024y / 5 / 1) + 12h + 250ms), instant(kMay2024, 250'000'000));
  EXPECT_EQ(Instant(sys_time<microseconds>(microseconds(-1))), instant(-1, 999'999'000));
  EXPECT_EQ(Instant(TimePoint::min()), instant(-9'223'372'037, 145'224'192));
  EXPECT_EQ(Instant(TimePoint::max()), instant(9'223'372'036, 854'775'807));
  EXPECT_EQ(Instant(sys_days(0y / 1 / 1)), instant(kYear0));
  // And back, where the clock reaches.
  for (TimePoint tp : {TimePoint::min(), TimePoint::max(), at(0, -1), at(kMay2024, 7)}) {
    EXPECT_EQ(Instant(tp).to_time_point(), tp);
  }
  EXPECT_EQ(instant(-9'223'372'037, 145'224'191).to_time_point(), std::nullopt);
  EXPECT_EQ(instant(9'223'372'036, 854'775'808).to_time_point(), std::nullopt);
  EXPECT_EQ(instant(kYear0).to_time_point(), std::nullopt);
  // Parts are brought into range; order follows time.
  EXPECT_EQ(instant(10, -1), instant(9, 999'999'999));
  EXPECT_EQ(instant(10, 2'500'000'000), instant(12, 500'000'000));
  EXPECT_LT(instant(-1, 999'999'999), instant(0));
  EXPECT_LT(instant(kYear0), Instant(TimePoint::min()));
  EXPECT_GT(instant(kMay2024, 1), sys_days(2024y / 5 / 1) + 12h);
}

}  // namespace
}  // namespace tessaly::serial
