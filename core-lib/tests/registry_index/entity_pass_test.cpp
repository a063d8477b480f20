#include "core-lib/src/services/registry_index/entity_pass.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core-lib/src/services/registry_index/upkeep.h"
#include "vault_fixture.h"

namespace tessaly::services::registry_index {
namespace {

using testing::count_of;
using testing::Vault;

struct Row {
  std::string entity_type, name, slug;
  std::optional<std::string> date_start, date_end, related_people, status;
  long long asset_count = 0;
  long long is_me = 0;
  std::string identity_id;
};

std::optional<Row> row_of(SQLite::Database& db, const std::string& path) {
  SQLite::Statement q(db,
                      "SELECT entity_type, name, slug, date_start, date_end, related_people, "
                      "status, asset_count, is_me, identity_id, related_places FROM entities "
                      "WHERE file_path = ?1");
  q.bind(1, path);
  if (!q.executeStep()) return std::nullopt;
  auto opt = [&](int i) -> std::optional<std::string> {
    if (q.getColumn(i).isNull()) return std::nullopt;
    return q.getColumn(i).getString();
  };
  EXPECT_TRUE(q.getColumn(10).isNull()) << "related_places is never written";
  return Row{q.getColumn(0).getString(),
             q.getColumn(1).getString(),
             q.getColumn(2).getString(),
             opt(3),
             opt(4),
             opt(5),
             opt(6),
             q.getColumn(7).getInt64(),
             q.getColumn(8).getInt64(),
             q.getColumn(9).getString()};
}

struct Case {
  const char* what;
  const char* rel;  // below the identity folder "anna"
  const char* yaml;
  Row expected;
};

TEST(EntityPass, ReadsEachKindOfNoteIntoItsRow) {
  const std::vector<Case> cases = {
      {"a question without question text is named after its name and is open",
       "questions/q1.md",
       "entity_type: question\nslug: q1\nname: Which car?\nasked_at: '2024-01-02'\n",
       {"question", "Which car?", "q1", "2024-01-02", std::nullopt, std::nullopt, "open"}},
      {"a question's own text wins, trimmed",
       "questions/q2.md",
       "entity_type: question\nslug: q2\nname: n\nquestion: '  Where to?  '\nstatus: answered\n",
       {"question", "Where to?", "q2", std::nullopt, std::nullopt, std::nullopt, "answered"}},
      {"a person whose is_me is a quoted string is not me",
       "people/p1.md",
       "entity_type: person\nslug: p1\nname: Me\nis_me: 'true'\nfirst_seen: 2020-01-01\n",
       {"person", "Me", "p1", "2020-01-01"}},
      {"a person with is_me true is me",
       "people/p2.md",
       "entity_type: person\nslug: p2\nname: Anna\nis_me: true\n",
       {"person", "Anna", "p2", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, 1}},
      {"a group keeps the text members only",
       "groups/g1.md",
       "entity_type: group\nslug: g1\nname: G\nmembers: [Anna, 42, Ben, true]\n",
       {"group", "G", "g1", std::nullopt, std::nullopt, "Anna,Ben"}},
      {"a group whose members is one text has none",
       "groups/g2.md",
       "entity_type: group\nslug: g2\nname: G2\nmembers: Anna\n",
       {"group", "G2", "g2"}},
      {"a place's visits are its dates",
       "places/pl.md",
       "entity_type: place\nslug: pl\nname: Home\nfirst_visit: '2019'\nlast_visit: '2024'\n",
       {"place", "Home", "pl", "2019", "2024"}},
      {"an event takes date_start, not visits",
       "events/ev.md",
       "entity_type: event\nslug: ev\nname: E\nfirst_visit: '2019'\ndate_start: '2021-05-01'\n",
       {"event", "E", "ev", "2021-05-01"}},
      {"a negative count is passed over for the next",
       "places/c1.md",
       "entity_type: place\nslug: c1\nname: C\nphoto_count: -3\nasset_count: 12\n",
       {"place", "C", "c1", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 12}},
      {"a fractional count counts as none",
       "places/c2.md",
       "entity_type: place\nslug: c2\nname: C2\nphoto_count: 2.5\n",
       {"place", "C2", "c2"}},
  };
  Vault vault;
  for (const auto& c : cases) vault.note(std::string("anna/") + c.rel, c.yaml);
  auto index = vault.open();
  auto locked = index->lock();
  EXPECT_EQ(rebuild_entities(locked.db(), vault.registry), static_cast<int>(cases.size()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto row = row_of(locked.db(), (vault.registry / "anna" / c.rel).string());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->entity_type, c.expected.entity_type);
    EXPECT_EQ(row->name, c.expected.name);
    EXPECT_EQ(row->slug, c.expected.slug);
    EXPECT_EQ(row->date_start, c.expected.date_start);
    EXPECT_EQ(row->date_end, c.expected.date_end);
    EXPECT_EQ(row->related_people, c.expected.related_people);
    EXPECT_EQ(row->status, c.expected.status);
    EXPECT_EQ(row->asset_count, c.expected.asset_count);
    EXPECT_EQ(row->is_me, c.expected.is_me);
    EXPECT_EQ(row->identity_id, "anna");
  }
}

TEST(EntityPass, SkipsNotesOutsideIdentityTypeFoldersAndNotesItCannotRead) {
  Vault vault;
  const std::string ok = "entity_type: person\nslug: s\nname: N\n";
  vault.note("_unmapped/people/a.md", ok);
  vault.note(".hidden/people/b.md", ok);
  vault.note("anna/people/deeper/c.md", ok);
  vault.note("anna/notes/d.md", ok);
  vault.note("anna/people/e.txt", ok);
  vault.note("anna/people/no-slug.md", "entity_type: person\nname: N\n");
  vault.note("anna/people/empty-slug.md", "entity_type: person\nslug: ''\n");
  vault.note("anna/people/bad-yaml.md", "slug: [unclosed\n");
  tessaly::testing::write_file(vault.registry / "anna/people/no-front-matter.md", "just text\n");
  auto index = vault.open();
  auto locked = index->lock();
  EXPECT_EQ(rebuild_entities(locked.db(), vault.registry), 0);
  EXPECT_EQ(count_of(locked.db(), "SELECT COUNT(*) FROM entities"), 0);
}

TEST(EntityPass, RemovesTheRowsOfNotesThatAreGoneAndKeepsNotesThatNoLongerRead) {
  Vault vault;
  const auto kept = vault.note("anna/people/kept.md", "entity_type: person\nslug: kept\nname: K\n");
  const auto gone = vault.note("anna/people/gone.md", "entity_type: person\nslug: gone\nname: G\n");
  const auto broken =
      vault.note("anna/places/broken.md", "entity_type: place\nslug: broken\nname: B\n");
  auto index = vault.open();
  auto locked = index->lock();
  ASSERT_EQ(rebuild_entities(locked.db(), vault.registry), 3);

  std::filesystem::remove(gone);
  tessaly::testing::write_file(broken, "---\nslug: [half written\n---\n");
  EXPECT_EQ(rebuild_entities(locked.db(), vault.registry), 1);
  EXPECT_TRUE(row_of(locked.db(), kept.string()));
  EXPECT_FALSE(row_of(locked.db(), gone.string())) << "the deleted note's row stayed";
  ASSERT_TRUE(row_of(locked.db(), broken.string())) << "a note being edited lost its row";
  EXPECT_EQ(row_of(locked.db(), broken.string())->name, "B");
}

// Rows hold paths as UTF-8 text, a name that is not UTF-8 with the
// replacement character; that text names no file, yet the note is there.
TEST(EntityPass, ANoteWhoseNameIsNotUtf8KeepsItsRowThroughThePassAndThePrune) {
  Vault vault;
  vault.note("anna/questions/caf\xe9.md",
             "entity_type: question\nslug: cafe\nname: C\nquestion: Which one?\n");
  auto index = vault.open();
  {
    auto locked = index->lock();
    ASSERT_EQ(rebuild_entities(locked.db(), vault.registry), 1);
    EXPECT_EQ(count_of(locked.db(), "SELECT COUNT(*) FROM entities"), 1) << "pruned by the pass";
  }
  EXPECT_EQ(prune_orphaned_questions(*index), 0u);
  auto locked = index->lock();
  EXPECT_EQ(count_of(locked.db(), "SELECT COUNT(*) FROM entities"), 1);
}

TEST(EntityPass, ARegistryThatCannotBeListedRemovesNothing) {
  Vault vault;
  const auto p = vault.note("anna/people/p.md", "entity_type: person\nslug: p\nname: P\n");
  auto index = vault.open();
  auto locked = index->lock();
  ASSERT_EQ(rebuild_entities(locked.db(), vault.registry), 1);
  // Unmounted, say: the notes look gone, but nothing says they were deleted.
  std::filesystem::remove(p);
  EXPECT_EQ(rebuild_entities(locked.db(), vault.registry / "missing"), 0);
  EXPECT_EQ(count_of(locked.db(), "SELECT COUNT(*) FROM entities"), 1);
}

}  // namespace
}  // namespace tessaly::services::registry_index
