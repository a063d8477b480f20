#include "core-lib/src/services/registry_index/incremental_update.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core-lib/src/services/registry_index/full_rebuild.h"
#include "core/src/log.h"
#include "vault_fixture.h"

namespace tessaly::services::registry_index {
namespace {

using testing::count_of;
using testing::Reports;
using testing::Vault;
namespace fs = std::filesystem;

std::uint64_t update(Vault& vault, RegistryIndex& index, const ProgressSink& sink = {}) {
  return incremental_update(*index.connection(), vault.registry, sink);
}

std::string caption_of(RegistryIndex& index, const fs::path& note) {
  auto locked = index.lock();
  SQLite::Statement q(locked.db(), "SELECT caption FROM registry_items WHERE file_path = ?1");
  q.bind(1, note.string());
  if (!q.executeStep()) return "<no row>";
  return q.getColumn(0).getString();
}

void shift_mtime(const fs::path& file, std::chrono::seconds by) {
  fs::last_write_time(file, fs::last_write_time(file) + by);
}

TEST(IncrementalUpdate, IndexesNewNotesOnceAndThenFindsNothingToDo) {
  Vault vault;
  vault.photo("p1", "one");
  vault.voice("v1", "two");
  vault.note("me/media/m1.md", "status: pending\nmedia_type: video\n");
  auto index = vault.open();
  EXPECT_EQ(update(vault, *index), 3u) << "an empty index catches up with every note";

  Reports reports;
  EXPECT_EQ(update(vault, *index, reports.sink()), 0u);
  EXPECT_EQ(reports.all(), (std::vector<std::pair<std::uint32_t, std::string>>{
                               {10, "Scanning for new files..."}, {100, "Index is up to date"}}));
}

// A file name that is not valid UTF-8 is stored with the replacement
// character; the walk's key is written the same way, so the note is found
// indexed and not parsed again on every run.
TEST(IncrementalUpdate, ANoteWhoseNameIsNotUtf8IsIndexedOnce) {
  Vault vault;
  vault.note("me/photos/caf\xe9.md", "status: done\ncaption: latin-1 name\n");
  auto index = vault.open();
  ASSERT_EQ(update(vault, *index), 1u);
  EXPECT_EQ(update(vault, *index), 0u);
}

TEST(IncrementalUpdate, ReindexesNotesWhoseTimeDiffersInEitherDirectionAndKeepsDeletedRows) {
  Vault vault;
  const auto newer = vault.photo("newer", "old text");
  const auto older = vault.photo("older", "old text");
  const auto same = vault.photo("same", "old text");
  const auto deleted = vault.photo("deleted", "old text");
  auto index = vault.open();
  ASSERT_EQ(update(vault, *index), 4u);

  vault.photo("newer", "new text");
  shift_mtime(newer, std::chrono::hours(1));
  vault.photo("older", "restored from a backup");
  shift_mtime(older, -std::chrono::hours(24 * 400));
  fs::remove(deleted);
  EXPECT_EQ(update(vault, *index), 2u);
  EXPECT_EQ(caption_of(*index, newer), "new text");
  EXPECT_EQ(caption_of(*index, older), "restored from a backup");
  EXPECT_EQ(caption_of(*index, same), "old text");
  EXPECT_EQ(caption_of(*index, deleted), "old text") << "only a full rebuild removes rows";

  // A row without a stored time is indexed again while the file's time is known.
  {
    auto locked = index->lock();
    locked.db().exec("UPDATE registry_items SET file_mtime = NULL WHERE file_path LIKE '%same.md'");
  }
  EXPECT_EQ(update(vault, *index), 1u);
}

TEST(IncrementalUpdate, AFailingNoteIsCountedKeepsItsRowAndIsTriedAgain) {
  Vault vault;
  std::vector<fs::path> bad;
  for (int i = 0; i < 7; ++i) bad.push_back(vault.photo("b" + std::to_string(i), "good once"));
  auto index = vault.open();
  ASSERT_EQ(update(vault, *index), 7u);
  for (const auto& p : bad) {
    tessaly::testing::write_file(p, "no front matter any more\n");
    shift_mtime(p, std::chrono::hours(1));
  }
  vault.photo("fine", "fine");
  log::Capture logs;
  EXPECT_EQ(update(vault, *index), 1u);
  EXPECT_EQ(logs.find(spdlog::level::warn, "Failed to re-index").size(), 5u);
  EXPECT_EQ(logs.find(spdlog::level::info, "re-indexed 1 files (7 errors)").size(), 1u);
  EXPECT_EQ(caption_of(*index, bad[0]), "good once");
  EXPECT_EQ(update(vault, *index), 0u) << "the broken notes are tried again, and fail again";
}

TEST(IncrementalUpdate, ReportsEveryHundredthNoteAndTheLast) {
  Vault vault;
  for (int i = 0; i < 250; ++i) vault.photo("p" + std::to_string(i), "c");
  auto index = vault.open();
  Reports reports;
  EXPECT_EQ(update(vault, *index, reports.sink()), 250u);
  EXPECT_EQ(reports.all(), (std::vector<std::pair<std::uint32_t, std::string>>{
                               {10, "Scanning for new files..."},
                               {30, "Re-indexing 250 changed files..."},
                               {56, "Re-indexing... (100/250)"},
                               {82, "Re-indexing... (200/250)"},
                               {95, "Re-indexing... (250/250)"},
                               {100, "Incremental update: 250 files re-indexed"}}));
}

TEST(IncrementalUpdate, LeavesTimeEntriesAndEntitiesAlone) {
  Vault vault;
  auto index = vault.open();
  {
    auto locked = index->lock();
    locked.db().exec(
        "INSERT INTO registry_items (file_path, item_type) VALUES ('t1', 'time_entry');"
        "INSERT INTO entities (file_path, entity_type, name, slug) VALUES ('e', 'person', 'n', "
        "'s')");
  }
  vault.photo("p", "c");
  EXPECT_EQ(update(vault, *index), 1u);
  auto locked = index->lock();
  EXPECT_EQ(count_of(locked.db(), "SELECT COUNT(*) FROM registry_items"), 2);
  EXPECT_EQ(count_of(locked.db(), "SELECT COUNT(*) FROM entities"), 1);
}

}  // namespace
}  // namespace tessaly::services::registry_index

namespace tessaly::services::registry_index {
namespace {

// The rebuild fills the full-text table in bulk and the update rewrites
// single rows: both must key a note's row alike, or a re-indexed note would
// be found by its old words as well as its new ones.
TEST(IncrementalUpdate, ReplacesTheFullTextRowThatTheRebuildWrote) {
  Vault vault;
  const auto note = vault.photo("p", "an old lighthouse");
  vault.photo("q", "another lighthouse");
  auto index = vault.open();
  rebuild_full(*index->connection(), vault.registry, vault.notes,
               [](std::uint32_t, std::string_view) {});
  vault.photo("p", "a new harbour");
  shift_mtime(note, std::chrono::hours(1));
  EXPECT_EQ(update(vault, *index), 1u);
  auto locked = index->lock();
  auto hits = [&](const char* word) {
    SQLite::Statement q(locked.db(),
                        "SELECT COUNT(*) FROM registry_fts WHERE registry_fts MATCH ?1");
    q.bind(1, word);
    q.executeStep();
    return q.getColumn(0).getInt();
  };
  EXPECT_EQ(hits("lighthouse"), 1);
  EXPECT_EQ(hits("harbour"), 1);
  EXPECT_EQ(count_of(locked.db(), "SELECT COUNT(*) FROM registry_fts"), 2);
}

}  // namespace
}  // namespace tessaly::services::registry_index
