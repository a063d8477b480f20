// An asset's date from its front matter, and whether its source is on disk.
#include <gtest/gtest.h>

#include "core-lib/src/notes/asset_dates.h"
#include "core/src/log.h"
#include "tests/support/test_support.h"

namespace tessaly::notes {
namespace {

using models::asset::AssetFrontmatter;
using models::asset::VoiceSource;

FrontmatterDate date_of(std::optional<std::string> captured,
                        std::optional<std::string> created = std::nullopt) {
  AssetFrontmatter r;
  r.captured_at = std::move(captured);
  r.md_created_at = std::move(created);
  return parse_frontmatter_datetime(r);
}

TEST(AssetDate, Forms) {
  testing::ScopedEnv tz("TZ", "UTC");
  struct Case {
    const char* text;
    const char* date;
    std::int64_t ms;
  };
  const Case cases[] = {
      {"2024-05-01T10:20:30.750+02:00", "2024-05-01", 1714551630000},
      {"2024-05-01 10:20:30Z", "2024-05-01", 1714558830000},
      {"2024-05-01t10:20:30z", "2024-05-01", 1714558830000},
      {"2024-05-01T10:20:30", "2024-05-01", 1714558830000},
      {"2024-05-01T10:20:30.123456", "2024-05-01", 1714558830000},
      {"2024-05-01T10:20", "2024-05-01", 1714521600000},  // first ten bytes
      {"2024-05-01", "2024-05-01", 1714521600000},
      {"2024-05-01 and more", "2024-05-01", 1714521600000},
      {"2024-02-30", "2024-02-30", 0},
      {"1969-12-31T12:00:00Z", "1969-12-31", -43200000},
      {"1970-01-01", "1970-01-01", 0},
      {"yesterday", "yesterday", 0},
      {"2024-05-0\xC3\xA9x", "2024-05-0\xC3\xA9x", 0},  // byte 10 inside a character
      {"2024:05:01 10:20:30", "2024:05:01", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    FrontmatterDate d = date_of(c.text);
    EXPECT_EQ(d.raw, c.text);
    EXPECT_EQ(d.date, c.date);
    EXPECT_EQ(d.timestamp_ms, c.ms);
  }
}

TEST(AssetDate, CalendarDayIsLocal) {
  {
    testing::ScopedEnv tz("TZ", "UTC-1");  // one hour east
    EXPECT_EQ(date_of("2024-03-01T23:30:00Z").date, "2024-03-02");
  }
  testing::ScopedEnv tz("TZ", "UTC+5");  // five hours west
  EXPECT_EQ(date_of("2024-05-01").date, "2024-04-30");
}

TEST(AssetDate, CapturedAtWinsEvenWhenUnreadableOrEmpty) {
  EXPECT_EQ(date_of("garbage", "2024-05-01").raw, "garbage");
  EXPECT_EQ(date_of("", "2024-05-01"), (FrontmatterDate{"", "", 0}));
  EXPECT_EQ(date_of(std::nullopt, "2024-05-01").timestamp_ms, 1714521600000);
  EXPECT_EQ(date_of(std::nullopt), FrontmatterDate{});
}

TEST(AssetDate, OnlyUnreadableTextsAreLogged) {
  log::set_level(spdlog::level::debug);
  log::Capture cap;
  date_of("yesterday");
  date_of("1970-01-01");
  date_of("");
  log::set_level(spdlog::level::info);
  ASSERT_EQ(cap.lines().size(), 1u);
  EXPECT_EQ(cap.lines()[0].message, "Failed to parse date: 'yesterday'");
}

TEST(SourceFile, Presence) {
  testing::TempDir dir;
  testing::write_file(dir / "memo.m4a", "x");
  const std::string here = (dir / "memo.m4a").string();
  struct Case {
    std::optional<std::string> source;
    std::optional<VoiceSource> voice;
    bool with_folder;
    bool exists;
  };
  const Case cases[] = {
      {std::nullopt, VoiceSource::AppRecorded, true, true},
      {"/nowhere/x.m4a", std::nullopt, true, true},
      {"/nowhere/x.m4a", VoiceSource::AppleVoiceMemos, false, true},
      {"memo.m4a", VoiceSource::AppleVoiceMemos, true, true},
      {"other.m4a", VoiceSource::AppleVoiceMemos, true, false},
      {here, VoiceSource::MediaFolder, false, true},
      {"/nowhere/x.m4a", VoiceSource::CliImported, true, false},
      {"", VoiceSource::AppRecorded, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source.value_or("(none)"));
    AssetFrontmatter r;
    r.source_file = c.source;
    r.voice_source = c.voice;
    auto folder = c.with_folder ? std::optional(dir.path()) : std::nullopt;
    EXPECT_EQ(source_file_exists(r, folder), c.exists);
  }
}

}  // namespace
}  // namespace tessaly::notes
