// Look-ups of single items, photo counts and the people and places of a
// period, on real index files: the filters and ranges of each, and which
// failures are errors and which rows are skipped.
#include "core-lib/src/services/registry_index/photo_lookups.h"

#include <gtest/gtest.h>

#include "core-lib/src/services/registry_index/item_writes.h"
#include "core-lib/src/services/registry_index/row_reading.h"
#include "core/src/log.h"
#include "item_rows_fixture.h"

namespace tessaly::services::registry_index {
namespace {

using testing::ItemRowsFixture;

TEST(PhotoLookups, CapturedAtForFile) {
  ItemRowsFixture f;
  f.add("/dated.md", "voice_memo", {{"captured_at", "-5"}});
  f.add("/undated.md", "voice_memo", {});
  f.add("/fraction.md", "voice_memo", {{"captured_at", "1.5"}});
  EXPECT_EQ(captured_at_for_file(*f.index, "/dated.md"), -5);
  EXPECT_EQ(captured_at_for_file(*f.index, "/undated.md"), std::nullopt);
  EXPECT_EQ(captured_at_for_file(*f.index, "/missing.md"), std::nullopt);
  EXPECT_EQ(captured_at_for_file(*f.index, "/x.md' OR '1'='1"), std::nullopt);
  EXPECT_THROW(captured_at_for_file(*f.index, "/fraction.md"), UnreadableRow);
}

TEST(PhotoLookups, FindByPhotoUuid) {
  ItemRowsFixture f;
  f.add("/a.md", "photo", {{"photo_uuid", "'U1'"}, {"captured_at", "7"}});
  f.add("/b.md", "video", {{"photo_uuid", "'U2'"}});
  f.add_row("NULL", "photo", {{"photo_uuid", "'U3'"}});
  EXPECT_EQ(find_by_photo_uuid(*f.index, "U1"), (NoteCapture{"/a.md", 7}));
  EXPECT_EQ(find_by_photo_uuid(*f.index, "U2"), (NoteCapture{"/b.md", std::nullopt}));
  EXPECT_EQ(find_by_photo_uuid(*f.index, "u1"), std::nullopt);
  EXPECT_EQ(find_by_photo_uuid(*f.index, "U9"), std::nullopt);
  EXPECT_THROW(find_by_photo_uuid(*f.index, "U3"), UnreadableRow);
}

TEST(PhotoLookups, FindBySourceFileFailsOnAPathThatIsNoText) {
  ItemRowsFixture f;
  f.add("/a.md", "voice_memo", {{"source_file", "'/rec/a.m4a'"}});
  f.add_row("NULL", "voice_memo", {{"source_file", "'/rec/b.m4a'"}});
  EXPECT_EQ(find_by_source_file(*f.index, "/rec/a.m4a"), (std::vector<std::string>{"/a.md"}));
  EXPECT_THROW(find_by_source_file(*f.index, "/rec/b.m4a"), UnreadableRow);
}

TEST(PhotoLookups, CaptionProgressOfAHalfOpenRange) {
  ItemRowsFixture f;
  struct Row {
    std::string path, type, captured, status;
  };
  const std::vector<Row> rows = {
      {"/at-start.md", "photo", "100", "'pending'"},
      {"/processing.md", "video", "150", "'processing'"},
      {"/done.md", "photo", "150", "'done'"},
      {"/no-status.md", "photo", "150", "NULL"},
      {"/upper-case.md", "photo", "150", "'Pending'"},
      {"/failed.md", "photo", "199", "'failed'"},
      {"/at-end.md", "photo", "200", "'pending'"},
      {"/before.md", "photo", "99", "'pending'"},
      {"/undated.md", "photo", "NULL", "'pending'"},
      {"/memo.md", "voice_memo", "150", "'pending'"},
      {"/fraction.md", "photo", "150.5", "'pending'"},  // unreadable: counted nowhere
  };
  for (const auto& r : rows) {
    f.add(r.path, r.type, {{"captured_at", r.captured}, {"visual_status", r.status}});
  }
  auto progress = photos_in_range(*f.index, 100, 200);
  EXPECT_EQ(progress.total, 6u);
  std::sort(progress.unfinished.begin(), progress.unfinished.end(),
            [](const NoteCapture& a, const NoteCapture& b) { return a.file_path < b.file_path; });
  EXPECT_EQ(progress.unfinished,
            (std::vector<NoteCapture>{{"/at-start.md", 100}, {"/processing.md", 150}}));
  EXPECT_EQ(photos_in_range(*f.index, 150, 150), CaptionProgress{});
}

TEST(PhotoLookups, VisiblePhotosAndNewest) {
  ItemRowsFixture f;
  EXPECT_EQ(count_visible_photos(*f.index), 0);
  EXPECT_EQ(newest_photo_uuid(*f.index), std::nullopt);

  struct Row {
    std::string path, type, uuid, hidden, captured;
  };
  const std::vector<Row> rows = {
      {"/old.md", "photo", "'OLD'", "NULL", "1"},
      {"/shown.md", "photo", "'SHOWN'", "0", "5"},
      {"/new.md", "photo", "'NEW'", "NULL", "9"},
      {"/hidden.md", "photo", "'HIDDEN'", "1", "20"},
      {"/video.md", "video", "'VIDEO'", "NULL", "30"},
      {"/no-uuid.md", "photo", "NULL", "NULL", "40"},
  };
  for (const auto& r : rows) {
    f.add(r.path, r.type,
          {{"photo_uuid", r.uuid}, {"is_hidden", r.hidden}, {"captured_at", r.captured}});
  }
  EXPECT_EQ(count_visible_photos(*f.index), 3);
  EXPECT_EQ(photo_uuids_of_kind(*f.index, 5), (std::vector<std::string>{"NEW", "SHOWN", "OLD"}));
  EXPECT_EQ(photo_uuids_of_kind(*f.index, 2), (std::vector<std::string>{"NEW", "SHOWN"}));
  EXPECT_EQ(photo_uuids_of_kind(*f.index, -1).size(), 3u);
  EXPECT_TRUE(photo_uuids_of_kind(*f.index, 0).empty());
  EXPECT_EQ(newest_photo_uuid(*f.index), "NEW");

  // A uuid that is no text fails the list, and with it the newest look-up.
  f.add("/blob.md", "photo", {{"photo_uuid", "x'01'"}, {"captured_at", "99"}});
  EXPECT_THROW(photo_uuids_of_kind(*f.index, 5), UnreadableRow);
  EXPECT_THROW(newest_photo_uuid(*f.index), UnreadableRow);
}

TEST(PhotoLookups, CountTimeEntryRows) {
  ItemRowsFixture f;
  EXPECT_EQ(count_time_entry_rows(*f.index), 0);
  f.add("/log/data.json#entry-0", "time_entry");
  f.add("/log/data.json#entry-1", "time_entry");
  f.add("/crumbs/data.json#entry-0", "breadcrumb");
  f.add("/a.md", "photo");
  EXPECT_EQ(count_time_entry_rows(*f.index), 2);
}

TEST(PhotoLookups, PeopleOfAPeriod) {
  ItemRowsFixture f;
  const auto add = [&](const std::string& path, const std::string& type, const std::string& people,
                       int captured = 150) {
    f.add(path, type, {{"people", people}, {"captured_at", std::to_string(captured)}});
  };
  add("/1.md", "photo", "'Anna, Bo'");
  add("/2.md", "video", "' Anna ,, Cy'");
  add("/3.md", "photo", "' , ,'");
  add("/4.md", "photo", "'Dee,Dee,anna'");    // twice in one row counts twice; case matters
  add("/5.md", "photo", "'\u00a0Bo\u2003'");  // no-break and em spaces are white space
  add("/6.md", "photo", "''");
  add("/7.md", "photo", "NULL");
  add("/8.md", "voice_memo", "'Eve'");
  add("/9.md", "photo", "'Fay'", 200);                                      // at the end: outside
  add("/10.md", "photo", "'Gus'", 100);                                     // at the start: inside
  f.add("/11.md", "photo", {{"people", "x'41'"}, {"captured_at", "150"}});  // unreadable

  log::Capture logs;
  EXPECT_EQ(people_counts_between(*f.index, 100, 200),
            (std::vector<NameCount>{
                {"Anna", 2}, {"Bo", 2}, {"Dee", 2}, {"Cy", 1}, {"Gus", 1}, {"anna", 1}}));
  const auto skipped = logs.find(spdlog::level::warn, "Registry index: skipped a row of ");
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_EQ(skipped[0].message,
            "Registry index: skipped a row of people_counts_between that cannot be read: Column "
            "people is not text");
  EXPECT_TRUE(people_counts_between(*f.index, 150, 150).empty());
}

TEST(PhotoLookups, PlacesOfAPeriod) {
  ItemRowsFixture f;
  const auto add = [&](const std::string& path, const std::string& type, const std::string& name,
                       const std::string& locality, int captured = 150) {
    f.add(path, type,
          {{"location_name", name},
           {"locality", locality},
           {"captured_at", std::to_string(captured)}});
  };
  add("/1.md", "photo", "'Park'", "'Town'");  // counted under its location_name only
  add("/2.md", "photo", "NULL", "'Town'");
  add("/3.md", "video", "NULL", "'Town'");
  add("/4.md", "photo", "'Park'", "NULL");
  add("/5.md", "photo", "''", "'Town'");  // the empty name is a name
  add("/6.md", "photo", "NULL", "'Arbor'");
  add("/7.md", "photo", "NULL", "NULL");
  add("/8.md", "voice_memo", "'Studio'", "NULL");
  add("/9.md", "photo", "'Later'", "NULL", 200);

  EXPECT_EQ(location_counts_between(*f.index, 100, 200),
            (std::vector<NameCount>{{"Park", 2}, {"Town", 2}, {"", 1}, {"Arbor", 1}}));
  EXPECT_TRUE(location_counts_between(*f.index, 100, 100).empty());
}

// Every look-up once, for the error tests; the point look-ups ask for a
// row of damage_item_pages that lies in the damaged part.
testing::Calls every_lookup(RegistryIndex& index) {
  return {[&] { captured_at_for_file(index, "/bulk/1999.md"); },
          [&] { find_by_photo_uuid(index, "U1999"); },
          [&] { find_by_source_file(index, "/bulk/1999.m4a"); },
          [&] { photos_in_range(index, 0, 5000); },
          [&] { count_visible_photos(index); },
          [&] { photo_uuids_of_kind(index, 5); },
          [&] { newest_photo_uuid(index); },
          [&] { count_time_entry_rows(index); },
          [&] { people_counts_between(index, 0, 5000); },
          [&] { location_counts_between(index, 0, 5000); }};
}

TEST(PhotoLookupsErrors, ATableWithoutTheColumnsFailsEveryLookup) {
  ItemRowsFixture f;
  testing::strip_item_columns(f);
  testing::expect_sqlite_errors(every_lookup(*f.index));
}

TEST(PhotoLookupsErrors, ADamagedTableFailsEveryLookup) {
  ItemRowsFixture f;
  f.damage_item_pages();
  testing::expect_sqlite_errors(every_lookup(*f.index), SQLITE_CORRUPT);
}

}  // namespace
}  // namespace tessaly::services::registry_index
