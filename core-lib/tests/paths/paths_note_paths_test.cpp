// Dated asset-note paths, safe file names and voice memo names.
#include <gtest/gtest.h>

#include "core-lib/src/paths/note_paths.h"
#include "core/src/clock.h"
#include "core/src/log.h"
#include "core/src/serial/rfc3339.h"

namespace tessaly::paths {
namespace {

namespace fs = std::filesystem;

TEST(NotePaths, FiledByTheUtcDayOfCapture) {
  EXPECT_EQ(dated_asset_note_path("/r", "2024-01-31T23:30:00-05:00", "memo"),
            fs::path("/r/voice/2024/02/01/memo.md"));
  EXPECT_EQ(
      dated_identity_media_note_path("/r", "ann/cloud/icloud", "2024-03-05T10:00:00Z", "IMG_0001"),
      fs::path("/r/ann/cloud/icloud/media/2024/03/05/IMG_0001.md"));
  EXPECT_EQ(dated_identity_voice_note_path("/r", "ann\\local\\pc", "2024-03-05 10:00:00utc", "a"),
            fs::path("/r/ann/local/pc/voice/2024/03/05/a.md"));
  EXPECT_EQ(dated_asset_note_path("/r", "2024-12-31t23:59:59+00:00", "a.b"),
            fs::path("/r/voice/2024/12/31/a.b.md"));
}

TEST(NotePaths, AnUnreadableTimeUsesTodayWithAWarning) {
  ManualClock manual(*serial::parse_rfc3339("2025-06-07T08:09:10Z"));
  ScopedClock use(manual);
  log::Capture capture;
  EXPECT_EQ(dated_asset_note_path("/r", "yesterday", "memo"),
            fs::path("/r/voice/2025/06/07/memo.md"));
  EXPECT_EQ(
      capture.find(spdlog::level::warn, "Failed to parse date 'yesterday', using current date")
          .size(),
      1u);
  EXPECT_EQ(voice_memo_base_name("2024-13-01T00:00:00Z", "abc"), "20250607 080910-ABC");
}

// Names from outside (tools, imported files) become one file name that stays
// inside its day folder; the identity folder only adds folders below the root.
TEST(NotePaths, HostileNamesStayInsideTheirFolder) {
  struct Row {
    const char* name;
    const char* file;
  };
  const Row rows[] = {
      {"../../../etc/passwd", ".._.._.._etc_passwd.md"},
      {"/etc/passwd", "_etc_passwd.md"},
      {"..", "_.md"},
      {".", "_.md"},
      {"", "_.md"},
      {"a\\b", "a_b.md"},
      {"plain name", "plain name.md"},
  };
  const fs::path day = "/r/voice/2024/03/05";
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    fs::path p = dated_asset_note_path("/r", "2024-03-05T10:00:00Z", r.name);
    EXPECT_EQ(p, day / r.file);
    EXPECT_EQ(p.parent_path(), day);
  }
  EXPECT_EQ(safe_file_name(std::string_view("a\0b", 3)), "a_b");
  EXPECT_EQ(dated_identity_media_note_path("/r", "/../ann/./../x", "2024-03-05T10:00:00Z", "n"),
            fs::path("/r/ann/x/media/2024/03/05/n.md"));
}

TEST(VoiceMemoName, BuiltFromUtcTimeAndIdentifier) {
  EXPECT_EQ(voice_memo_base_name("2024-01-31T23:30:00-05:00", "a1b2c3d4-e5f6"),
            "20240201 043000-A1B2C3D4");
  EXPECT_EQ(voice_memo_base_name("2024-01-31T23:30:00-05:00", "abc"), "20240201 043000-ABC");
  // Eight characters, not bytes.
  EXPECT_EQ(voice_memo_base_name("2024-01-01T00:00:00Z",
                                 "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
                                 "abcdef"),
            "20240101 000000-\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
            "ABCD");
  EXPECT_EQ(voice_memo_base_name("2024-01-01T00:00:00Z", "../x"), "20240101 000000-.._X");
}

TEST(VoiceMemoName, ParsedBack) {
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(parse_voice_memo_name("20240201 043000-A1B2C3D4"),
            P("2024-02-01T04:30:00Z", "A1B2C3D4"));
  EXPECT_EQ(parse_voice_memo_name("20240201 043000-A1B2C3D4.m4a"),
            P("2024-02-01T04:30:00Z", "A1B2C3D4.m4a"));
  EXPECT_EQ(parse_voice_memo_name("20240201 043000-a-b"), P("2024-02-01T04:30:00Z", "a-b"));
  for (const char* bad : {"20240201 043000-", "20240201 043000", "20240201_043000-AB",
                          "2024020x 043000-AB", "20240201 04300x-AB", "2024-201 043000-AB",
                          "20241301 043000-AB", "20240132 043000-AB", "20240201 250000-AB"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(parse_voice_memo_name(bad), std::nullopt);
  }
}

}  // namespace
}  // namespace tessaly::paths
