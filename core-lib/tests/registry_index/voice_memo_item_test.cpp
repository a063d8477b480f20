#include "core-lib/src/services/registry_index/voice_memo_item.h"

#include <gtest/gtest.h>

#include "core/src/error.h"
#include "tests/support/test_support.h"

namespace tessaly::services::registry_index {
namespace {

namespace fs = std::filesystem;
using tessaly::testing::TempDir;
using tessaly::testing::write_file;

fs::path memo(const TempDir& dir, const std::string& name, const std::string& yaml,
              const std::string& body = "") {
  const fs::path p = dir / "Registry/me/voice" / name;
  write_file(p, "---\n" + yaml + "---\n" + body);
  return p;
}

TEST(VoiceMemoItem, AFullNote) {
  TempDir dir;
  write_file(dir / "media/rec.m4a", "audio");
  const auto p = memo(dir, "2024-05-01 walk.md",
                      "status: done\n"
                      "audio_status: not_applicable\n"
                      "captured_at: 2024-05-01T09:00:00Z\n"
                      "transcription: buy milk\n"
                      "transcription_error: none\n"
                      "review_status: auto_reviewed\n"
                      "reviewed_at: 2024-05-01T10:00:00.5Z\n"
                      "intent: task\n"
                      "intent_notes: soon\n"
                      "life_domains: [home, errands]\n"
                      "source_file: " +
                          (dir / "media/rec.m4a").string() +
                          "\n"
                          "source_file_xxhash: abc\n"
                          "voice_source: media_folder\n"
                          "transcript_only: true\n"
                          "why_captured: reminder\n"
                          "transcription_language: en\n"
                          "language_override: de\n"
                          "transcription_elapsed_secs: 1.5\n"
                          "is_favorite: true\n"
                          "people: [Ann]\n");
  const auto item = voice_memo_item_from_note(p, std::nullopt);
  EXPECT_EQ(item.id, "voice-memo-2024-05-01 walk");
  EXPECT_EQ(item.type, "voice_memo");
  EXPECT_EQ(item.title, "Voice Memo");
  EXPECT_EQ(item.timestamp, 1714554000000);
  EXPECT_EQ(item.date.size(), 10u);
  EXPECT_EQ(item.transcription, "buy milk");
  EXPECT_EQ(item.file_path, p.string());
  EXPECT_TRUE(item.processed);
  EXPECT_EQ(item.status, "done");
  EXPECT_EQ(item.media_type, "audio");
  EXPECT_EQ(item.audio_status, "notapplicable");
  EXPECT_EQ(item.review_status, "autoreviewed");
  EXPECT_EQ(item.reviewed_at, "2024-05-01T10:00:00.500+00:00");
  EXPECT_EQ(item.intent, "task");
  EXPECT_EQ(item.intent_notes, "soon");
  EXPECT_EQ(item.life_domains, (std::vector<std::string>{"home", "errands"}));
  EXPECT_EQ(item.voice_source, "MediaFolder");
  EXPECT_EQ(item.transcript_only, true);
  EXPECT_EQ(item.transcription_elapsed_secs, 1.5);
  EXPECT_EQ(item.language_override, "de");
  EXPECT_TRUE(item.is_accessible);
  EXPECT_TRUE(item.is_from_current_identity);
  // What the listing of memos does not carry.
  EXPECT_EQ(item.visual_status, std::nullopt);
  EXPECT_EQ(item.is_favorite, std::nullopt);
  EXPECT_EQ(item.people, std::nullopt);
  EXPECT_EQ(item.photo_uuid, std::nullopt);
}

TEST(VoiceMemoItem, StatusTranscriptAndRecordingRules) {
  TempDir dir;
  // A failed memo is pending again and not processed.
  auto item = voice_memo_item_from_note(memo(dir, "a.md", "status: failed\n"), std::nullopt);
  EXPECT_EQ(item.status, "pending");
  EXPECT_FALSE(item.processed);
  EXPECT_EQ(item.timestamp, 0);
  EXPECT_TRUE(item.is_accessible) << "no recording named";
  item = voice_memo_item_from_note(memo(dir, "b.md", "status: processing\n"), std::nullopt);
  EXPECT_EQ(item.status, "processing");

  // The transcript is the front matter's only, never the body's.
  item = voice_memo_item_from_note(
      memo(dir, "c.md", "status: done\n", "\n## Transcription\n\nwords in the body\n"),
      std::nullopt);
  EXPECT_EQ(item.transcription, std::nullopt);

  // A recording that is gone; an Apple Voice Memos one looked up in its folder.
  item = voice_memo_item_from_note(
      memo(dir, "d.md", "status: done\nsource_file: /gone.m4a\nvoice_source: app_recorded\n"),
      std::nullopt);
  EXPECT_FALSE(item.is_accessible);
  write_file(dir / "rec/x.m4a", "audio");
  const auto apple =
      memo(dir, "e.md", "status: done\nsource_file: x.m4a\nvoice_source: apple_voice_memos\n");
  EXPECT_TRUE(voice_memo_item_from_note(apple, dir / "rec").is_accessible);
  EXPECT_FALSE(voice_memo_item_from_note(apple, dir / "elsewhere").is_accessible);

  // A stem that is not UTF-8.
  EXPECT_EQ(voice_memo_item_from_note(memo(dir, "\xff.md", "status: done\n"), std::nullopt).id,
            "voice-memo-unknown");

  EXPECT_THROW(voice_memo_item_from_note(memo(dir, "f.md", "status: [x]\n"), std::nullopt), Error);
  EXPECT_THROW(voice_memo_item_from_note(dir / "missing.md", std::nullopt), Error);
}

}  // namespace
}  // namespace tessaly::services::registry_index
