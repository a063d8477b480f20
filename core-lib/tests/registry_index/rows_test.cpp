// Rows built from notes: every column of a full note, and the rules that
// turn front-matter values into stored values.
#include <gtest/gtest.h>

#include "core-lib/src/services/registry_index/registry_row.h"
#include "core-lib/src/services/registry_index/schema.h"
#include "registry_test_support.h"

namespace tessaly::services::registry_index {
namespace {

namespace fs = std::filesystem;
using tessaly::testing::TempDir;
using tessaly::testing::write_file;

fs::path note(const TempDir& dir, const std::string& rel, const std::string& yaml,
              const std::string& body = "") {
  const fs::path p = dir / rel;
  write_file(p, "---\n" + yaml + "---\n" + body);
  return p;
}

TEST(RegistryRowFromNote, AFullNoteFillsEveryColumn) {
  TempDir dir;
  const auto p = note(dir, "Registry/ann/photos/2024/beach.md",
                      "status: done\n"
                      "visual_status: not_applicable\n"
                      "audio_status: cancelled\n"
                      "source_file: /media/beach.jpg\n"
                      "source_file_xxhash: abc123\n"
                      "photo_uuid: P-1\n"
                      "cloud_identifier: C-1\n"
                      "media_type: image\n"
                      "duration_secs: 2.5\n"
                      "caption: A beach\n"
                      "transcription: words\n"
                      "caption_model: m1\n"
                      "caption_retry_after: 2024-05-01T10:00:00Z\n"
                      "transcription_error: boom\n"
                      "captured_at: 2024-05-01T09:00:00Z\n"
                      "voice_source: app_recorded\n"
                      "title: Day out\n"
                      "source_clip: clip-1\n"
                      "identity: ann\n"
                      "account_id: acc\n"
                      "registry_source: icloud\n"
                      "registry_provider: apple\n"
                      "life_domains: [family, travel]\n"
                      "is_favorite: true\n"
                      "is_hidden: false\n"
                      "transcription_accepted: true\n"
                      "transcript_only: true\n"
                      "people: [Ann, Bo]\n"
                      "latitude: 51.5\n"
                      "longitude: -0.1\n"
                      "locality: London\n"
                      "country: GB\n"
                      "location_name: Home\n"
                      "no_location: false\n"
                      "utc_offset: 3600\n"
                      "live_video: ''\n"
                      "origin: camera\n"
                      "origin_app: Photos\n"
                      "received: true\n"
                      "albums: []\n"
                      "triage_status: done\n"
                      "triage_is_task: true\n"
                      "triage_urgency: high\n"
                      "triage_needs_claude: false\n"
                      "triage_extracted_task: call\n"
                      "triage_reminder_created: true\n"
                      "ocr_text: EXIT\n"
                      "device_make: Apple\n"
                      "device_model: iPhone\n");
  const RegistryRow row = registry_row_from_note(p);
  RegistryRow want;
  want.file_path = p.string();
  want.item_type = "photo";
  want.captured_at = 1714554000;
  want.status = "done";
  want.visual_status = "notapplicable";
  want.audio_status = "cancelled";
  want.photo_uuid = "P-1";
  want.cloud_identifier = "C-1";
  want.media_type = "image";
  want.is_favorite = true;
  want.is_hidden = false;
  want.caption = "A beach";
  want.caption_model = "m1";
  want.caption_retry_after = 1714557600;
  want.transcription = "words";
  want.voice_source = "AppRecorded";
  want.source_file = "/media/beach.jpg";
  want.source_file_xxhash = "abc123";
  want.transcript_only = true;
  want.transcription_error = "boom";
  want.transcription_accepted = true;
  want.duration_secs = 2.5;
  want.identity_id = "ann";
  want.source_type = "icloud";
  want.source_name = "apple";
  want.life_domains = "family,travel";
  want.file_mtime = row.file_mtime;
  want.people = "Ann,Bo";
  want.latitude = 51.5;
  want.longitude = -0.1;
  want.locality = "London";
  want.country = "GB";
  want.location_name = "Home";
  want.albums = "";
  want.triage_status = "done";
  want.triage_is_task = true;
  want.triage_urgency = "high";
  want.triage_needs_claude = false;
  want.triage_extracted_task = "call";
  want.triage_reminder_created = true;
  want.ocr_text = "EXIT";
  want.device_make = "Apple";
  want.device_model = "iPhone";
  want.title = "Day out";
  want.source_clip = "clip-1";
  want.no_location = false;
  want.utc_offset = 3600;
  want.live_video = "";
  want.origin = "camera";
  want.origin_app = "Photos";
  want.received = true;
  EXPECT_EQ(row, want);
  EXPECT_GT(row.file_mtime, 1700000000);

  // Bound in order: live_photo comes from live_video, even an empty one.
  testing::IndexFixture f;
  auto index = f.open();
  auto locked = index->lock();
  SQLite::Statement insert(locked.db(), insert_row_sql(ItemTable::Items));
  insert_registry_row(insert, row);
  EXPECT_EQ(testing::count_of(locked.db(), "SELECT live_photo FROM registry_items"), 1);
  EXPECT_EQ(testing::text_of(locked.db(), "SELECT time_zone FROM registry_items"), std::nullopt);
  EXPECT_EQ(testing::text_of(locked.db(),
                             "SELECT visual_status || voice_source || albums || "
                             "is_favorite || is_hidden FROM registry_items"),
            "notapplicableAppRecorded10");
  // A second insert of the same path is the table's key failure.
  EXPECT_THROW(insert_registry_row(insert, row), SQLite::Exception);
}

struct RowCase {
  const char* name;
  const char* rel;
  const char* yaml;
  const char* body;
  std::function<void(const RegistryRow&)> check;
};

TEST(RegistryRowFromNote, ValueRules) {
  const RowCase cases[] = {
      {"synthetic id for a photo with a source", "Registry/a/photos/p.md",
       "status: pending\nsource_file: ' abc '\n", "",
       [](const RegistryRow& r) {
         EXPECT_EQ(r.photo_uuid, "BA7816BF-8F01-CFEA-4141-40DE5DAE2223");
         EXPECT_EQ(r.live_video, std::nullopt);
       }},
      {"blank source gives no id", "Registry/a/photos/p.md",
       "status: pending\nsource_file: '   '\n", "",
       [](const RegistryRow& r) { EXPECT_EQ(r.photo_uuid, std::nullopt); }},
      {"a video never gets a synthetic id", "Registry/a/photos/v.md",
       "status: pending\nmedia_type: video\nsource_file: abc\n", "",
       [](const RegistryRow& r) {
         EXPECT_EQ(r.item_type, "video");
         EXPECT_EQ(r.photo_uuid, std::nullopt);
       }},
      {"an empty photo id stays empty", "Registry/a/photos/p.md",
       "status: pending\nphoto_uuid: ''\nsource_file: abc\n", "",
       [](const RegistryRow& r) { EXPECT_EQ(r.photo_uuid, ""); }},
      {"account id stands in for a missing identity", "Registry/a/photos/p.md",
       "status: pending\naccount_id: acc\n", "",
       [](const RegistryRow& r) { EXPECT_EQ(r.identity_id, "acc"); }},
      {"absent lists are NULL", "Registry/a/photos/p.md", "status: pending\n", "",
       [](const RegistryRow& r) {
         EXPECT_EQ(r.people, std::nullopt);
         EXPECT_EQ(r.life_domains, std::nullopt);
         EXPECT_EQ(r.captured_at, std::nullopt);
         EXPECT_EQ(r.visual_status, std::nullopt);
       }},
      {"capture before 1970 is NULL", "Registry/a/photos/p.md",
       "status: pending\ncaptured_at: 1969-12-31T23:00:00Z\n", "",
       [](const RegistryRow& r) { EXPECT_EQ(r.captured_at, std::nullopt); }},
      {"capture seconds are truncated", "Registry/a/photos/p.md",
       "status: pending\ncaptured_at: 1970-01-01T00:00:01.999\n", "",
       [](const RegistryRow& r) { EXPECT_EQ(r.captured_at, 1); }},
      {"a voice folder makes a voice memo with its body transcript",
       "Registry/a/voice/2024/memo.md", "status: done\nvoice_source: documents_folder\n",
       "\n## Transcription\n\nHello there\n",
       [](const RegistryRow& r) {
         EXPECT_EQ(r.item_type, "voice_memo");
         EXPECT_EQ(r.voice_source, "LegacyDocumentsFolder");
         EXPECT_EQ(r.transcription, "Hello there");
       }},
      {"the null island is no place", "Registry/a/photos/p.md",
       "status: pending\nlatitude: 0\nlongitude: 0\n", "",
       [](const RegistryRow& r) {
         EXPECT_EQ(r.latitude, std::nullopt);
         EXPECT_EQ(r.no_location, true);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.check(registry_row_from_note(note(dir, c.rel, c.yaml, c.body)));
  }
}

TEST(RegistryRowFromNote, UnreadableNotesAreErrors) {
  TempDir dir;
  EXPECT_THROW(registry_row_from_note(dir / "missing.md"), Error);
  write_file(dir / "plain.md", "no front matter here\n");
  EXPECT_THROW(registry_row_from_note(dir / "plain.md"), Error);
  write_file(dir / "bad.md", "---\nstatus: sideways\n---\n");
  EXPECT_THROW(registry_row_from_note(dir / "bad.md"), Error);
}

TEST(VoiceMemoRows, EveryReadableNoteUnderTheVoiceFolders) {
  TempDir dir;
  note(dir, "Registry/ann/local/pc/voice/2024/a.md", "status: done\n");
  note(dir, "Registry/ann/local/pc/voice/2024/b.md", "status: pending\n");
  write_file(dir / "Registry/ann/local/pc/voice/bad.md", "no front matter\n");
  note(dir, "Registry/ann/local/pc/photos/p.md", "status: done\n");
  auto rows = voice_memo_rows(dir / "Registry");
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& r : rows) EXPECT_EQ(r.item_type, "voice_memo");
}

TEST(RegistryRowColumns, TheRebuildTableHasTheSameColumns) {
  testing::IndexFixture f;
  auto index = f.open();
  auto locked = index->lock();
  locked.db().exec(create_items_table_sql(ItemTable::ItemsNew));
  EXPECT_EQ(testing::columns_of(locked.db(), "registry_items_new"),
            testing::columns_of(locked.db(), "registry_items"));
  // Every bound column exists; only time_zone and indexed_at are left out.
  const auto all = testing::columns_of(locked.db(), "registry_items");
  for (const auto& c : row_columns()) {
    EXPECT_NE(std::find(all.begin(), all.end(), c), all.end()) << c;
  }
  EXPECT_EQ(all.size(), row_columns().size() + 2);
}

}  // namespace
}  // namespace tessaly::services::registry_index
