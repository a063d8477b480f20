#include "core-lib/src/services/registry_index/upkeep.h"

#include <gtest/gtest.h>

#include "vault_fixture.h"

namespace tessaly::services::registry_index {
namespace {

using testing::count_of;
using testing::Vault;

TEST(IndexUpkeep, PutsRowsLeftProcessingBackToPending) {
  Vault vault;
  auto index = vault.open();
  EXPECT_TRUE(is_empty(*index));
  {
    auto locked = index->lock();
    locked.db().exec(
        "INSERT INTO registry_items (file_path, item_type, status, visual_status, audio_status) "
        "VALUES ('a', 'photo', 'processing', 'processing', NULL), "
        "('b', 'voice_memo', 'done', 'not_applicable', 'processing'), "
        "('c', 'photo', 'done', 'done', 'done')");
  }
  EXPECT_EQ(reset_stale_processing(*index), 3u);
  EXPECT_EQ(reset_stale_processing(*index), 0u);
  EXPECT_EQ(count_registry_items(*index), 3);
  EXPECT_FALSE(is_empty(*index));
  auto locked = index->lock();
  EXPECT_EQ(count_of(locked.db(),
                     "SELECT COUNT(*) FROM registry_items WHERE status = 'pending' "
                     "OR visual_status = 'pending' OR audio_status = 'pending'"),
            2);
}

TEST(IndexUpkeep, PrunesQuestionRowsWhoseCardIsGoneFromAFolderThatIsThere) {
  Vault vault;
  const auto kept = vault.note("anna/questions/kept.md", "slug: k\n");
  const auto folder = vault.registry / "anna/questions";
  auto index = vault.open();
  {
    auto locked = index->lock();
    SQLite::Statement ins(locked.db(),
                          "INSERT INTO entities (file_path, entity_type, name, slug, identity_id) "
                          "VALUES (?1, ?2, 'n', ?3, 'anna')");
    auto add = [&](const std::string& path, const char* type, const char* slug) {
      ins.bind(1, path);
      ins.bind(2, type);
      ins.bind(3, slug);
      ins.exec();
      ins.reset();
    };
    add(kept.string(), "question", "k");
    add((folder / "gone.md").string(), "question", "g");
    add((vault.registry / "away/questions/x.md").string(), "question", "x");
    add((folder / "person.md").string(), "person", "p");
  }
  EXPECT_EQ(prune_orphaned_questions(*index), 1u);
  auto locked = index->lock();
  EXPECT_EQ(count_of(locked.db(), "SELECT COUNT(*) FROM entities WHERE slug = 'g'"), 0);
  EXPECT_EQ(count_of(locked.db(), "SELECT COUNT(*) FROM entities"), 3);
}

}  // namespace
}  // namespace tessaly::services::registry_index
