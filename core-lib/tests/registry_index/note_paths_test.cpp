#include "core-lib/src/services/registry_index/note_paths.h"

#include <gtest/gtest.h>

#include "registry_test_support.h"

namespace tessaly::services::registry_index {
namespace {

TEST(RelativeNoteLink, InsideBesideOrElsewhere) {
  struct Case {
    const char* path;
    const char* base;
    const char* want;
  } cases[] = {
      {"/v/Notes/days/2024/a.md", "/v/Notes/days", "2024/a.md"},
      {"/v/Notes/people/ann.md", "/v/Notes/days", "../people/ann.md"},
      {"/other/x.md", "/v/Notes/days", "/other/x.md"},
      {"/v/Notes/days2/x.md", "/v/Notes/days", "../days2/x.md"},  // whole components only
      {"/v/Notes\\days\\b.md", "/v/Notes/days", "b.md"},
      {"/v/Notes/days\\2024\\c.md", "/v/Notes/days", "2024\\c.md"},  // separators kept
      {"relative/x.md", "/v/Notes/days", "relative/x.md"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(relative_note_link(c.path, c.base), c.want) << c.path << " from " << c.base;
  }
}

TEST(ClockTimeFromMillis, LocalTimeOrMidnightOutOfRange) {
  tessaly::testing::ScopedEnv tz("TZ", "UTC");
  tzset();
  EXPECT_EQ(clock_time_from_millis(0), "00:00");
  EXPECT_EQ(clock_time_from_millis((13 * 3600 + 7 * 60) * 1000LL + 999), "13:07");
  EXPECT_EQ(clock_time_from_millis(-1), "23:59");
  EXPECT_EQ(clock_time_from_millis(INT64_MAX), "00:00");
  EXPECT_EQ(clock_time_from_millis(INT64_MIN), "00:00");
}

TEST(FirstFolderBelow, FirstVisibleComponent) {
  EXPECT_EQ(first_folder_below("/root/people/anna.md", "/root"), "people");
  EXPECT_EQ(first_folder_below("/root/people/anna.md", "/root/"), "people");
  EXPECT_EQ(first_folder_below("/root/anna.md", "/root"), "anna.md");
  EXPECT_EQ(first_folder_below("/root/.trash/x.md", "/root"), std::nullopt);
  EXPECT_EQ(first_folder_below("/root", "/root"), std::nullopt);
  EXPECT_EQ(first_folder_below("/elsewhere/x.md", "/root"), std::nullopt);
  EXPECT_EQ(first_folder_below("/root2/x.md", "/root"), std::nullopt);
}

TEST(RowReaders, SkipRowsThatAreNotText) {
  SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
  db.exec(
      "CREATE TABLE t (a, b); INSERT INTO t VALUES ('x', 'y'), (1, 'z'), ('p', NULL), ('q', 'r')");
  SQLite::Statement one(db, "SELECT a FROM t");
  EXPECT_EQ(read_text_rows(one), (std::vector<std::string>{"x", "p", "q"}));
  SQLite::Statement two(db, "SELECT a, b FROM t");
  EXPECT_EQ(read_text_pair_rows(two),
            (std::vector<std::pair<std::string, std::string>>{{"x", "y"}, {"q", "r"}}));
}

}  // namespace
}  // namespace tessaly::services::registry_index
