#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_set>

#include "core-lib/src/photos/photo_and_commit_dates.h"

namespace tessaly::photos {
namespace {

using namespace std::string_literals;

struct ExifCase {
  std::string datetime;
  std::optional<std::string> offset;
  std::int64_t fallback;
  std::optional<std::string> expected;
};

TEST(ExifDate, ReadsTheCaptureTimeWithItsOffset) {
  const ExifCase cases[] = {
      {"2023:05:04 12:34:56", "+02:00", 0, "2023-05-04T12:34:56+02:00"},
      {"2023:05:04 12:34:56", std::nullopt, 3600, "2023-05-04T12:34:56+01:00"},
      {"2023:05:04 12:34:56", std::nullopt, 0, "2023-05-04T12:34:56+00:00"},
      {"2023:05:04 12:34:56", std::nullopt, -19800, "2023-05-04T12:34:56-05:30"},
      {"  2023-05-04 12:34:56\t", std::nullopt, 0, "2023-05-04T12:34:56+00:00"},
      {"2023:05:04 12:34:56\0\0"s, std::nullopt, 0, "2023-05-04T12:34:56+00:00"},
      {"2023:5:4 1:2:3", std::nullopt, 0, "2023-05-04T01:02:03+00:00"},
      {"1971:01:01 00:00:00", std::nullopt, 0, "1971-01-01T00:00:00+00:00"},
      {"9999:12:31 23:59:59", "+14:00", 0, "9999-12-31T23:59:59+14:00"},
      // Offsets: a readable one wins, anything else leaves the fallback.
      {"2023:05:04 12:34:56", " -05:30 ", 3600, "2023-05-04T12:34:56-05:30"},
      {"2023:05:04 12:34:56", "Z", 3600, "2023-05-04T12:34:56+00:00"},
      {"2023:05:04 12:34:56", "+0200", 3600, "2023-05-04T12:34:56+01:00"},
      {"2023:05:04 12:34:56", "+02:00:00", 3600, "2023-05-04T12:34:56+01:00"},
      {"2023:05:04 12:34:56", "+24:00", 3600, "2023-05-04T12:34:56+01:00"},
      {"2023:05:04 12:34:56", "", 3600, "2023-05-04T12:34:56+01:00"},
      // Nothing to answer.
      {"1970:12:31 23:59:59", std::nullopt, 0, std::nullopt},
      {"0000:00:00 00:00:00", std::nullopt, 0, std::nullopt},
      {"    :  :     :  :  ", std::nullopt, 0, std::nullopt},
      {"", std::nullopt, 0, std::nullopt},
      {"2023:02:29 10:00:00", std::nullopt, 0, std::nullopt},
      {"2023:05:04 24:00:00", std::nullopt, 0, std::nullopt},
      {"2023:05:04 12:60:00", std::nullopt, 0, std::nullopt},
      {"2023:05:04", std::nullopt, 0, std::nullopt},
      {"2023:05-04 12:34:56", std::nullopt, 0, std::nullopt},
      {"2023:05:04T12:34:56", std::nullopt, 0, std::nullopt},
      {"2023:05:04 12:34:56 extra", std::nullopt, 0, std::nullopt},
      {"23:05:04 12:34:56", std::nullopt, 0, std::nullopt},
      {"2023:05:04 12:34:56", std::nullopt, 86400, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto offset = c.offset ? std::optional<std::string_view>(*c.offset) : std::nullopt;
    EXPECT_EQ(exif_datetime_rfc3339(c.datetime, offset, c.fallback), c.expected)
        << "datetime '" << c.datetime << "' offset '" << c.offset.value_or("(none)") << "'";
  }
}

struct Import {
  std::unordered_set<std::string> seen;
  std::optional<BreadcrumbEntry> line(std::string_view text,
                                      std::optional<std::string> filter = std::nullopt) {
    return git_log_line_entry(text, filter, "vault-tools", seen);
  }
};

TEST(GitLogLine, BuildsTheCommitsEntryInTheAuthorsZone) {
  Import run;
  const auto e = run.line("9f3c1e|2024-03-01T00:30:00+02:00|Fix the sync loop|ana@example.org");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->source, "Git");
  EXPECT_EQ(e->source_detail, "vault-tools");
  EXPECT_EQ(e->date, "2024-03-01");
  EXPECT_EQ(e->text, "Fix the sync loop");
  EXPECT_EQ(e->tz, "+0200");
  EXPECT_EQ(e->ts, 1709245800);  // 2024-02-29T22:30:00Z
  EXPECT_FALSE(e->hours);

  struct Row {
    const char* date;
    const char* day;
    const char* tz;
    std::int64_t ts;
  };
  const Row rows[] = {
      {"2024-03-01T23:30:00-05:00", "2024-03-01", "-0500", 1709353800},
      {"2024-03-02T04:30:00Z", "2024-03-02", "+0000", 1709353800},
      {"2024-03-02T10:00:00+05:30", "2024-03-02", "+0530", 1709353800},
      {"2024-03-01T23:00:00-00:30", "2024-03-01", "-0030", 1709335800},
      {"1969-12-31T23:00:00+00:00", "1969-12-31", "+0000", -3600},
  };
  int n = 0;
  for (const auto& r : rows) {
    const auto entry = run.line("h" + std::to_string(++n) + "|" + r.date + "|subject|a@b.c");
    ASSERT_TRUE(entry) << r.date;
    EXPECT_EQ(entry->date, r.day) << r.date;
    EXPECT_EQ(entry->tz, r.tz) << r.date;
    EXPECT_EQ(entry->ts, r.ts) << r.date;
  }
}

TEST(GitLogLine, SubjectWithPipesKeepsItsTextAndPassesTheAuthorFilter) {
  Import run;
  const auto e =
      run.line("a1|2024-03-01T10:00:00+00:00|Split a | b || c|ana@example.org", "ana@example.org");
  ASSERT_TRUE(e)
      << "the author's e-mail is the last piece, not what follows the first | of the subject";
  EXPECT_EQ(e->text, "Split a | b || c");

  const auto empty = run.line("a2|2024-03-01T10:00:00+00:00||ana@example.org", "ana@example.org");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->text, "");

  // Without an e-mail piece the third piece is the whole subject.
  const auto short_line = run.line("a3|2024-03-01T10:00:00+00:00|Only a subject");
  ASSERT_TRUE(short_line);
  EXPECT_EQ(short_line->text, "Only a subject");
}

TEST(GitLogLine, DropsLinesItCannotUse) {
  Import run;
  EXPECT_FALSE(run.line("a1|2024-03-01T10:00:00+00:00")) << "no subject";
  EXPECT_FALSE(run.line("a1")) << "no date";
  EXPECT_FALSE(run.line(""));

  ASSERT_TRUE(run.line("b1|2024-03-01T10:00:00+00:00|first|x@y.z"));
  EXPECT_FALSE(run.line("b1|2024-03-01T10:00:00+00:00|first|x@y.z")) << "a hash seen before";

  // The hash counts as seen even when its line was dropped.
  EXPECT_FALSE(run.line("c1|yesterday|bad date|x@y.z"));
  EXPECT_FALSE(run.line("c1|2024-03-01T10:00:00+00:00|good date|x@y.z"));
  EXPECT_FALSE(run.line("d1|2024-03-01T10:00:00|no offset|x@y.z"));

  // The author filter is exact and case-sensitive; an empty one lets all through.
  EXPECT_FALSE(run.line("e1|2024-03-01T10:00:00+00:00|s|Ana@Example.org", "ana@example.org"));
  EXPECT_FALSE(run.line("e2|2024-03-01T10:00:00+00:00|s", "ana@example.org"));
  EXPECT_TRUE(run.line("e3|2024-03-01T10:00:00+00:00|s|ana@example.org", "ana@example.org"));
  EXPECT_TRUE(run.line("e4|2024-03-01T10:00:00+00:00|s|bo@example.org", ""));
  EXPECT_EQ(run.seen.size(), 7u);
}

}  // namespace
}  // namespace tessaly::photos
