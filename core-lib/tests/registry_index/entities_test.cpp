// Entity rows from entity notes, and the watcher's pass over changed files.
#include <gtest/gtest.h>

#include "core-lib/src/services/registry_index/entity_rows.h"
#include "core-lib/src/services/registry_index/item_writes.h"
#include "core/src/log.h"
#include "registry_test_support.h"

namespace tessaly::services::registry_index {
namespace {

namespace fs = std::filesystem;
using tessaly::testing::write_file;

struct EntityFixture : testing::IndexFixture {
  std::shared_ptr<RegistryIndex> index = open();

  fs::path note(const std::string& rel, const std::string& yaml) {
    const fs::path p = registry / rel;
    write_file(p, "---\n" + yaml + "---\nBody\n");
    return p;
  }
  // The row of `path` as "column=value" pairs joined by "|" (NULL as "-").
  std::optional<std::string> row(const fs::path& path) {
    auto locked = index->lock();
    SQLite::Statement q(locked.db(),
                        "SELECT entity_type || '|' || name || '|' || slug || '|' || "
                        "COALESCE(date_start, '-') || '|' || COALESCE(date_end, '-') || '|' || "
                        "COALESCE(related_people, '-') || '|' || asset_count || '|' || "
                        "COALESCE(status, '-') || '|' || is_me || '|' || "
                        "COALESCE(identity_id, '-') FROM entities WHERE file_path = ?1");
    q.bind(1, path.string());
    if (!q.executeStep()) return std::nullopt;
    return q.getColumn(0).getString();
  }
};

TEST(EntityRows, ColumnsByEntityType) {
  EntityFixture f;
  struct Case {
    const char* rel;
    const char* yaml;
    const char* want;
  } cases[] = {
      {"ann/people/me.md",
       "entity_type: person\nname: Ann\nslug: ann\nis_me: true\nfirst_seen: '2020'\n"
       "last_seen: '2024'\n",
       "person|Ann|ann|2020|2024|-|0|-|1|ann"},
      {"ann/people/quoted.md", "entity_type: person\nname: Q\nslug: q\nis_me: 'true'\n",
       "person|Q|q|-|-|-|0|-|0|ann"},
      {"ann/groups/g.md",
       "entity_type: group\nname: Friends\nslug: friends\nmembers: [Ann, Bo, 3]\n",
       "group|Friends|friends|-|-|Ann,Bo|0|-|0|ann"},
      {"ann/places/p.md",
       "entity_type: place\nname: Home\nslug: home\nphoto_count: -1\nasset_count: 4\n",
       "place|Home|home|-|-|-|4|-|0|ann"},
      {"ann/places/v.md", "entity_type: place\nname: Park\nslug: park\nvisit_count: 2.5\n",
       "place|Park|park|-|-|-|0|-|0|ann"},
      {"ann/questions/q1.md",
       "entity_type: question\nname: Kept\nslug: q1\nquestion: '   '\nasked_at: '2024-01-01'\n",
       "question|Kept|q1|2024-01-01|-|-|0|open|0|ann"},
      {"ann/questions/q2.md",
       "entity_type: question\nname: N\nslug: q2\nquestion: ' Who? '\nstatus: answered\n",
       "question|Who?|q2|-|-|-|0|answered|0|ann"},
      {"ann/eras/e.md", "entity_type: era\nname: School\nslug: school\ndate_start: 1999\n",
       "era|School|school|-|-|-|0|-|0|ann"},
      {"ann/misc/x.md", "name: X\nslug: x\n", "unknown|X|x|-|-|-|0|-|0|ann"},
  };
  for (const auto& c : cases) {
    const auto p = f.note(c.rel, c.yaml);
    index_entity_file(*f.index, p);
    EXPECT_EQ(f.row(p), c.want) << c.rel;
  }
}

TEST(EntityRows, SlugsIdentitiesAndErrors) {
  EntityFixture f;
  // No usable slug: nothing is written, and that is no error.
  const auto no_slug = f.note("ann/people/x.md", "entity_type: person\nname: X\n");
  index_entity_file(*f.index, no_slug);
  const auto empty_slug = f.note("ann/people/y.md", "entity_type: person\nslug: ''\n");
  index_entity_file(*f.index, empty_slug);
  EXPECT_EQ(f.row(no_slug), std::nullopt);
  EXPECT_EQ(f.row(empty_slug), std::nullopt);

  // One identity, one slug: the note written last keeps the row.
  const auto a = f.note("ann/people/a.md", "entity_type: person\nname: A\nslug: same\n");
  const auto b = f.note("ann/people/b.md", "entity_type: person\nname: B\nslug: same\n");
  index_entity_file(*f.index, a);
  index_entity_file(*f.index, b);
  EXPECT_EQ(f.row(a), std::nullopt);
  EXPECT_NE(f.row(b), std::nullopt);
  // Outside the registry folder there is no identity, and NULLs never collide.
  const fs::path out1 = f.dir / "elsewhere/one.md", out2 = f.dir / "elsewhere/two.md";
  write_file(out1, "---\nentity_type: person\nslug: same\n---\n");
  write_file(out2, "---\nentity_type: person\nslug: same\n---\n");
  index_entity_file(*f.index, out1);
  index_entity_file(*f.index, out2);
  EXPECT_NE(f.row(out1), std::nullopt);
  EXPECT_NE(f.row(out2), std::nullopt);

  try {
    index_entity_file(*f.index, f.registry / "missing.md");
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(),
                 ("Failed to read entity file: " + (f.registry / "missing.md").string()).c_str());
  }
  const auto bad = f.registry / "ann/people/bad.md";
  write_file(bad, "---\nslug: [unclosed\n---\n");
  try {
    index_entity_file(*f.index, bad);
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), ("Failed to parse YAML frontmatter in " + bad.string()).c_str());
  }
}

TEST(WatchedChanges, QuestionsAndBookkeepingGoOnPastFailures) {
  EntityFixture f;
  const fs::path books = f.dir / "vault/Notes/bookkeeping";
  const auto card = f.note("ann/questions/q.md", "entity_type: question\nname: Q\nslug: q\n");
  {
    auto locked = f.index->lock();
    locked.db().exec(
        "INSERT INTO period_close_runs (books, period, file_path) VALUES ('', "
        "'2024-05', '" +
        (books / "2024-05/run.md").string() + "')");
  }
  write_file(books / "2024-06/run.md", "---\nkind: period_close_run\n---\n");

  log::Capture logs;
  const auto flags = apply_watched_changes(
      {f.registry / "ann/questions/missing.md", card, books / "2024-06/run.md"},
      {books / "2024-05/run.md"}, books, *f.index);
  EXPECT_EQ(flags, (WatchedChanges{true, true}));
  EXPECT_NE(f.row(card), std::nullopt);

  EXPECT_EQ(logs.find(spdlog::level::warn, "Watcher: failed to index ").size(), 1u);
  auto locked = f.index->lock();
  EXPECT_EQ(testing::text_of(locked.db(), "SELECT group_concat(period) FROM period_close_runs"),
            "2024-06");
}

}  // namespace
}  // namespace tessaly::services::registry_index
