// The work queues of the background workers, on real index files: which
// rows each queue offers, in which order, and what happens to rows and
// statements that cannot be read.
#include "core-lib/src/services/registry_index/work_queue.h"

#include <gtest/gtest.h>

#include "core-lib/src/services/registry_index/statistics.h"
#include "item_rows_fixture.h"

namespace tessaly::services::registry_index {
namespace {

using testing::ItemRowsFixture;

std::vector<std::string> paths_of(const std::vector<PendingItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.file_path);
  return out;
}

template <class T>
std::vector<std::string> paths_of_candidates(const std::vector<T>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.file_path);
  return out;
}

// Rows of the transcription queue: its four groups, capture times with and
// without a value, equal capture times told apart by indexed_at, and rows
// that are not waiting for transcription.
void add_audio_rows(ItemRowsFixture& f) {
  const auto pending = [&](const std::string& path, const std::string& type,
                           const std::string& captured, const std::string& source,
                           const std::string& indexed = "'2024-01-01 00:00:00'") {
    f.add(path, type,
          {{"audio_status", "'pending'"},
           {"captured_at", captured},
           {"voice_source", source},
           {"indexed_at", indexed}});
  };
  pending("/v/plain-new.md", "voice_memo", "500", "'AppleVoiceMemos'");
  pending("/v/app-old.md", "voice_memo", "10", "'AppRecorded'");
  pending("/v/app-new.md", "voice_memo", "20", "'AppRecorded'");
  pending("/r/media/clip.md", "video", "5", "NULL");
  pending("/r/Media/memo.md", "voice_memo", "6", "'MediaFolder'");  // LIKE ignores ASCII case
  pending("/v/undated.md", "voice_memo", "NULL", "'AppleVoiceMemos'");
  pending("/v/same-written-first.md", "voice_memo", "300", "NULL", "'2024-01-01 00:00:00'");
  pending("/v/same-written-last.md", "voice_memo", "300", "NULL", "'2024-06-01 00:00:00'");
  pending("/v/before-1970.md", "voice_memo", "-100", "NULL");
  pending("/elsewhere/film.md", "video", "900", "NULL");
  pending("/app-recorded-video.md", "video", "1000", "'AppRecorded'");  // not a memo: group 3
  f.add("/v/done.md", "voice_memo", {{"audio_status", "'done'"}, {"captured_at", "800"}});
  f.add("/v/failed.md", "voice_memo", {{"audio_status", "'failed'"}, {"captured_at", "800"}});
  f.add("/p/photo.md", "photo", {{"audio_status", "'pending'"}, {"captured_at", "800"}});
}

TEST(WorkQueueVoiceMemos, GroupsThenNewestCaptureThenLastWritten) {
  ItemRowsFixture f;
  add_audio_rows(f);
  const auto all = list_voice_memos(*f.index, false);
  EXPECT_EQ(paths_of(all), (std::vector<std::string>{
                               "/v/app-new.md", "/v/app-old.md",                   // app-recorded
                               "/r/Media/memo.md", "/r/media/clip.md",             // media folder
                               "/v/plain-new.md", "/v/same-written-last.md",       // other memos
                               "/v/same-written-first.md", "/v/undated.md",        // undated as 0
                               "/v/before-1970.md",                                //
                               "/app-recorded-video.md", "/elsewhere/film.md"}));  // the rest
  EXPECT_EQ(all[0], (PendingItem{"/v/app-new.md", "voice_memo", 20}));
  EXPECT_EQ(all[7], (PendingItem{"/v/undated.md", "voice_memo", std::nullopt}));

  EXPECT_EQ(paths_of(list_voice_memos(*f.index, true)),
            (std::vector<std::string>{"/v/app-new.md", "/v/app-old.md", "/app-recorded-video.md"}));
}

TEST(WorkQueueVisual, WaitsForRetryTimeAndPutsMediaFirst) {
  ItemRowsFixture f;
  const auto pending = [&](const std::string& path, const std::string& type,
                           const std::string& captured, const std::string& retry = "NULL") {
    f.add(path, type,
          {{"visual_status", "'pending'"},
           {"captured_at", captured},
           {"caption_retry_after", retry}});
  };
  pending("/p/old.md", "photo", "10");
  pending("/p/new.md", "photo", "90");
  pending("/p/retry-passed.md", "photo", "50", "unixepoch() - 1");
  pending("/p/retry-waiting.md", "photo", "60", "unixepoch() + 3600");
  pending("/r/MEDIA/clip.md", "video", "1");
  pending("/r/media/pic.md", "photo", "2");
  pending("/v/memo.md", "voice_memo", "70");
  f.add("/p/done.md", "photo", {{"visual_status", "'done'"}, {"captured_at", "99"}});
  f.add("/p/failed.md", "photo", {{"visual_status", "'failed'"}, {"captured_at", "99"}});

  EXPECT_EQ(paths_of(pending_visual_items(*f.index)),
            (std::vector<std::string>{"/r/media/pic.md", "/r/MEDIA/clip.md", "/p/new.md",
                                      "/p/retry-passed.md", "/p/old.md"}));
}

TEST(WorkQueueVisual, RetryTimeOfThisVerySecondStillWaits) {
  // SQLite's own clock decides; the check counts only when the second did
  // not change between writing the row and reading the queue.
  ItemRowsFixture f;
  for (int attempt = 0; attempt < 20; ++attempt) {
    f.exec("DELETE FROM registry_items");
    f.add("/p/now.md", "photo",
          {{"visual_status", "'pending'"}, {"caption_retry_after", "unixepoch()"}});
    const auto listed = pending_visual_items(*f.index);
    auto locked = f.index->lock();
    const auto still_same_second = testing::count_of(
        locked.db(), "SELECT caption_retry_after = unixepoch() FROM registry_items");
    if (still_same_second == 1) {
      EXPECT_TRUE(listed.empty());
      return;
    }
  }
  GTEST_SKIP() << "the clock's second changed on every attempt";
}

TEST(WorkQueuePositions, NumberTheQueuesInTheirOwnOrder) {
  ItemRowsFixture f;
  add_audio_rows(f);
  f.add("/r/media/pic.md", "photo", {{"visual_status", "'pending'"}, {"captured_at", "2"}});
  f.add("/p/new.md", "photo", {{"visual_status", "'pending'"}, {"captured_at", "90"}});
  f.add("/p/later.md", "photo",
        {{"visual_status", "'pending'"}, {"caption_retry_after", "unixepoch() + 3600"}});

  const auto positions = pending_queue_positions(*f.index);
  const auto audio = list_voice_memos(*f.index, false);
  ASSERT_EQ(positions.audio.size(), audio.size());
  for (std::size_t i = 0; i < audio.size(); ++i) {
    EXPECT_EQ(positions.audio.at(audio[i].file_path), static_cast<std::int64_t>(i + 1))
        << audio[i].file_path;
  }
  EXPECT_EQ(positions.visual,
            (std::map<std::string, std::int64_t>{{"/r/media/pic.md", 1}, {"/p/new.md", 2}}));
}

TEST(WorkQueueTriage, OffersDoneWorkNeverTriaged) {
  ItemRowsFixture f;
  struct Row {
    std::string path, type, audio, visual, triage;
    int captured;
    bool offered;
  };
  const std::vector<Row> rows = {
      {"/a-done.md", "voice_memo", "'done'", "NULL", "NULL", 1, true},
      {"/audio-done-visual-failed.md", "video", "'done'", "'failed'", "NULL", 2, true},
      {"/visual-done.md", "photo", "NULL", "'done'", "NULL", 3, true},
      {"/triaged.md", "photo", "NULL", "'done'", "'done'", 4, false},
      {"/triage-failed.md", "photo", "NULL", "'done'", "'failed'", 5, false},
      {"/triage-empty.md", "photo", "NULL", "'done'", "''", 6, false},
      {"/nothing-done.md", "photo", "'pending'", "'failed'", "NULL", 7, false},
      {"/time.json#entry-0", "time_entry", "'done'", "'done'", "NULL", 8, false},
  };
  for (const auto& r : rows) {
    f.add(r.path, r.type,
          {{"audio_status", r.audio},
           {"visual_status", r.visual},
           {"triage_status", r.triage},
           {"captured_at", std::to_string(r.captured)}});
  }
  EXPECT_EQ(
      triage_pending_items(*f.index),
      (std::vector<std::string>{"/visual-done.md", "/audio-done-visual-failed.md", "/a-done.md"}));
}

TEST(WorkQueueEnrichment, PeopleUnknownOrLocationMissing) {
  ItemRowsFixture f;
  struct Row {
    std::string path, type, uuid, people, latitude, no_location;
    bool offered;
  };
  const std::vector<Row> rows = {
      {"/no-people.md", "photo", "'U1'", "NULL", "12.5", "1", true},
      {"/no-latitude.md", "video", "'U2'", "'Anna'", "NULL", "NULL", true},
      {"/no-latitude-0.md", "photo", "'U3'", "''", "NULL", "0", true},
      {"/known-no-location.md", "photo", "'U4'", "'Anna'", "NULL", "1", false},
      {"/complete.md", "photo", "'U5'", "'Anna'", "1.0", "NULL", false},
      {"/no-uuid.md", "photo", "NULL", "NULL", "NULL", "NULL", false},
      {"/memo.md", "voice_memo", "'U6'", "NULL", "NULL", "NULL", false},
  };
  int captured = 0;
  for (const auto& r : rows) {
    f.add(r.path, r.type,
          {{"photo_uuid", r.uuid},
           {"people", r.people},
           {"latitude", r.latitude},
           {"no_location", r.no_location},
           {"captured_at", std::to_string(captured++)}});
  }
  const auto all = enrichment_pending_photos(*f.index, 500);
  EXPECT_EQ(all, (std::vector<EnrichmentCandidate>{
                     {"/no-latitude-0.md", "U3", "", std::nullopt},
                     {"/no-latitude.md", "U2", "Anna", std::nullopt},
                     {"/no-people.md", "U1", std::nullopt, 12.5},
                 }));
  EXPECT_EQ(enrichment_pending_photos(*f.index, 1).size(), 1u);
  EXPECT_TRUE(enrichment_pending_photos(*f.index, 0).empty());
  EXPECT_EQ(enrichment_pending_photos(*f.index, -1).size(), 3u);
}

TEST(WorkQueueOcr, PhotosWithUuidAndNoTextYet) {
  ItemRowsFixture f;
  f.add("/old.md", "photo", {{"photo_uuid", "'U1'"}, {"captured_at", "1"}});
  f.add("/new.md", "photo", {{"photo_uuid", "'U2'"}, {"captured_at", "2"}});
  f.add("/read.md", "photo", {{"photo_uuid", "'U3'"}, {"ocr_text", "''"}});
  f.add("/no-uuid.md", "photo", {});
  f.add("/video.md", "video", {{"photo_uuid", "'U4'"}});
  EXPECT_EQ(ocr_pending_photos(*f.index, 500),
            (std::vector<OcrCandidate>{{"/new.md", "U2"}, {"/old.md", "U1"}}));
  EXPECT_EQ(ocr_pending_photos(*f.index, 1), (std::vector<OcrCandidate>{{"/new.md", "U2"}}));
  EXPECT_TRUE(ocr_pending_photos(*f.index, 0).empty());
}

TEST(WorkQueueGeocoding, OnlyUnnamedPositionsOnTheGlobe) {
  ItemRowsFixture f;
  struct Row {
    std::string path, type, lat, lon, locality, country;
    bool offered;
  };
  const std::vector<Row> rows = {
      {"/plain.md", "photo", "48.1", "11.5", "NULL", "NULL", true},
      {"/north-pole-dateline.md", "video", "90.0", "-180.0", "NULL", "NULL", true},
      {"/equator-only.md", "photo", "0.0", "11.5", "NULL", "NULL", true},
      {"/null-island.md", "photo", "0.0", "0.0", "NULL", "NULL", false},
      {"/past-pole.md", "photo", "90.5", "1", "NULL", "NULL", false},
      {"/past-dateline.md", "photo", "1", "-180.01", "NULL", "NULL", false},
      {"/named.md", "photo", "1", "1", "'Town'", "NULL", false},
      {"/country.md", "photo", "1", "1", "NULL", "'Land'", false},
      {"/no-longitude.md", "photo", "1", "NULL", "NULL", "NULL", false},
      {"/memo.md", "voice_memo", "1", "1", "NULL", "NULL", false},
  };
  int captured = 0;
  std::vector<std::string> expected;
  for (const auto& r : rows) {
    f.add(r.path, r.type,
          {{"latitude", r.lat},
           {"longitude", r.lon},
           {"locality", r.locality},
           {"country", r.country},
           {"captured_at", std::to_string(captured++)}});
    if (r.offered) expected.insert(expected.begin(), r.path);
  }
  const auto all = geocoding_candidates(*f.index, 200, {});
  EXPECT_EQ(paths_of_candidates(all), expected);
  EXPECT_EQ(all.back(), (GeocodingCandidate{"/plain.md", 48.1, 11.5}));
  EXPECT_EQ(geocoding_candidates(*f.index, 1, {}).size(), 1u);
  EXPECT_TRUE(geocoding_candidates(*f.index, 0, {}).empty());
  EXPECT_EQ(geocoding_candidates(*f.index, -1, {}).size(), expected.size());
}

TEST(WorkQueueGeocoding, LeavesOutKeysUpToTheCap) {
  ItemRowsFixture f;
  f.add("/a.md", "photo",
        {{"latitude", "12.3455"}, {"longitude", "-67.8905"}, {"captured_at", "3"}});
  f.add("/b.md", "photo", {{"latitude", "-0.0005"}, {"longitude", "0.0004"}, {"captured_at", "2"}});
  f.add("/c.md", "photo", {{"latitude", "50"}, {"longitude", "8"}, {"captured_at", "1"}});

  const std::vector<CoordinateKey> both = {coordinate_key(12.3455, -67.8905),
                                           coordinate_key(-0.0005, 0.0004)};
  EXPECT_EQ(coordinate_key_text(both[1]), "-1,0");
  EXPECT_EQ(paths_of_candidates(geocoding_candidates(*f.index, 200, both)),
            (std::vector<std::string>{"/c.md"}));

  // Filled up to the cap with keys of places nobody took a photo at.
  std::vector<CoordinateKey> at_cap = both;
  for (std::int64_t i = 0; at_cap.size() < kMaxExcludedCoordinates; ++i) {
    at_cap.push_back({-89000 + i, 170000});
  }
  EXPECT_EQ(paths_of_candidates(geocoding_candidates(*f.index, 200, at_cap)),
            (std::vector<std::string>{"/c.md"}));
  at_cap.push_back({0, 1});
  EXPECT_EQ(geocoding_candidates(*f.index, 200, at_cap).size(), 3u);
}

TEST(WorkQueueGeocoding, KeysMatchSqliteRounding) {
  ItemRowsFixture f;
  auto locked = f.index->lock();
  SQLite::Statement q(
      locked.db(), "SELECT CAST(ROUND(?1 * 1000) AS INTEGER), CAST(ROUND(?2 * 1000) AS INTEGER)");
  const std::vector<std::pair<double, double>> cases = {
      {12.3455, -67.8905},   {0.0005, -0.0005},    {0.0004999, -0.0004999},
      {90.0, -180.0},        {-33.8675, 151.2070}, {0.00049999999999999994, 1e-20},
      {48.1374999, 11.5755}, {1.0005, -1.0015},    {2.5e-4, -2.5e-4}};
  for (const auto& [lat, lon] : cases) {
    q.reset();
    q.bind(1, lat);
    q.bind(2, lon);
    ASSERT_TRUE(q.executeStep());
    EXPECT_EQ(coordinate_key(lat, lon),
              (CoordinateKey{q.getColumn(0).getInt64(), q.getColumn(1).getInt64()}))
        << lat << "," << lon;
  }
}

TEST(WorkQueueRows, UnreadableRowsAreSkipped) {
  ItemRowsFixture f;
  f.add_row("NULL", "voice_memo", {{"audio_status", "'pending'"}});
  f.add("/fraction.md", "voice_memo", {{"audio_status", "'pending'"}, {"captured_at", "12.5"}});
  f.add("/blob.md", "voice_memo", {{"audio_status", "'pending'"}, {"captured_at", "x'00'"}});
  f.add("/good.md", "voice_memo", {{"audio_status", "'pending'"}, {"captured_at", "7"}});
  f.add_row("NULL", "photo", {{"visual_status", "'pending'"}});
  f.add("/fraction.jpg.md", "photo", {{"visual_status", "'pending'"}, {"captured_at", "1.5"}});
  f.add("/text-latitude.md", "photo", {{"latitude", "'north'"}, {"photo_uuid", "'U1'"}});
  f.add_row("NULL", "video", {{"audio_status", "'failed'"}, {"visual_status", "'failed'"}});
  f.add("/failed.md", "video", {{"audio_status", "'failed'"}, {"visual_status", "'failed'"}});

  EXPECT_EQ(paths_of(list_voice_memos(*f.index, false)), (std::vector<std::string>{"/good.md"}));
  EXPECT_TRUE(pending_visual_items(*f.index).empty());
  // Positions read no capture time: only the rows without a path drop out.
  const auto positions = pending_queue_positions(*f.index);
  EXPECT_EQ(positions.audio.size(), 3u);
  EXPECT_EQ(positions.visual.size(), 1u);
  EXPECT_TRUE(enrichment_pending_photos(*f.index, 10).empty());
  // The failed lists skip a path that is not text instead of listing "".
  EXPECT_EQ(failed_transcription_items(*f.index),
            (std::vector<FailedItem>{{"/failed.md", "video"}}));
  EXPECT_EQ(failed_caption_items(*f.index), (std::vector<FailedItem>{{"/failed.md", "video"}}));
}

// Every queue once, for the error tests.
testing::Calls every_queue(RegistryIndex& index) {
  return {[&] { list_voice_memos(index, false); },
          [&] { list_voice_memos(index, true); },
          [&] { pending_visual_items(index); },
          [&] { pending_queue_positions(index); },
          [&] { triage_pending_items(index); },
          [&] { geocoding_candidates(index, 200, {}); },
          [&] {
            geocoding_candidates(index, 200, {{1, 2}});
          },
          [&] { enrichment_pending_photos(index, 500); },
          [&] { ocr_pending_photos(index, 500); },
          [&] { failed_caption_items(index); },
          [&] { failed_transcription_items(index); }};
}

TEST(WorkQueueErrors, ATableWithoutTheColumnsFailsEveryQueue) {
  ItemRowsFixture f;
  testing::strip_item_columns(f);
  testing::expect_sqlite_errors(every_queue(*f.index));
}

TEST(WorkQueueErrors, ADamagedTableFailsInsteadOfCuttingTheListShort) {
  ItemRowsFixture f;
  f.damage_item_pages();
  testing::expect_sqlite_errors(every_queue(*f.index), SQLITE_CORRUPT);
}

}  // namespace
}  // namespace tessaly::services::registry_index
