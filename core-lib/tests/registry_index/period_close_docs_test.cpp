// Period-close documents into their tables: sets of books from the path,
// runs and materials, amounts as people write them, and removal by file.
#include "core-lib/src/services/registry_index/period_close_docs.h"

#include <gtest/gtest.h>

#include "core-lib/src/services/registry_index/item_writes.h"
#include "core/src/serial/yaml.h"
#include "registry_test_support.h"

namespace tessaly::services::registry_index {
namespace {

namespace fs = std::filesystem;
using tessaly::testing::write_file;

struct BooksFixture : testing::IndexFixture {
  std::shared_ptr<RegistryIndex> index = open();
  fs::path books = dir / "vault/Notes/bookkeeping";

  fs::path doc(const std::string& rel, const std::string& yaml) {
    const fs::path p = books / rel;
    write_file(p, "---\n" + yaml + "---\n");
    return p;
  }
  std::optional<std::string> text(const std::string& sql) {
    auto locked = index->lock();
    return testing::text_of(locked.db(), sql);
  }
  long long count(const std::string& sql) {
    auto locked = index->lock();
    return testing::count_of(locked.db(), sql);
  }
};

TEST(PeriodCloseDocs, SetsOfBooksFromThePath) {
  EXPECT_EQ(books_from_path("/v/Notes/bookkeeping/2026-05/run.md"), "");
  EXPECT_EQ(books_from_path("/v/Notes/bookkeeping/acme/2026-Q2/run.md"), "acme");
  EXPECT_EQ(books_from_path("/v/Notes/bookkeeping/2026/items/bank.md"), "");
  EXPECT_EQ(books_from_path("/v/bookkeeping/x/Notes/bookkeeping/shop/2026/run.md"), "shop");
  EXPECT_EQ(books_from_path("/v/Notes/Bookkeeping/acme/run.md"), "");
  EXPECT_EQ(books_from_path("/v/Notes/bookkeeping"), "");
  // Stored as text, like the path.
  EXPECT_EQ(books_from_path("/v/Notes/bookkeeping/ac\xffme/2026/run.md"), "ac\uFFFDme");
}

TEST(PeriodCloseDocs, RunDocuments) {
  BooksFixture f;
  reindex_period_close_file(*f.index, f.doc("2026-05/run.md",
                                            "kind: period_close_run\nphase: review\n"
                                            "steps: [a, b]\nstatus: open\n"));
  reindex_period_close_file(
      *f.index, f.doc("acme/2026-Q2/run.md", "kind: period_close_run\nperiod: 2026-Q2\n"));
  reindex_period_close_file(*f.index,
                            f.doc("2027-01/run.md", "kind: period_close_run\nperiod: 2026\n"));
  reindex_period_close_file(*f.index,
                            f.doc("2028-01/run.md", "kind: period_close_run\nperiod: ''\n"));
  EXPECT_EQ(f.text("SELECT books || '|' || period || '|' || phase || '|' || "
                   "COALESCE(steps, 'null') || '|' || status FROM period_close_runs "
                   "WHERE period = '2026-05'"),
            "|2026-05|review|null|open");
  EXPECT_EQ(f.text("SELECT books FROM period_close_runs WHERE period = '2026-Q2'"), "acme");
  // A period written as a number is no text: the folder names it.
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM period_close_runs WHERE period = '2027-01'"), 1);
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM period_close_runs"), 3);
}

TEST(PeriodCloseDocs, MaterialDocumentsAndRemoval) {
  BooksFixture f;
  const auto a = f.doc("2026-05/items/a.md",
                       "line_key: k1\nperiod: 2026-05\nkind: bank\nsort_order: 2.5\n"
                       "amount: '1.234,56'\nvendor: Shop\n");
  const auto b = f.doc("2026-05/items/b.md", "line_key: k1\nsort_order: 7\namount: 12\n");
  const auto c = f.doc("acme/2026-05/items/c.md", "line_key: k1\nsort_order: '3'\n");
  const auto none = f.doc("2026-05/items/none.md", "line_key: ''\n");
  for (const auto& p : {a, b, c, none}) reindex_period_close_file(*f.index, p);
  // b replaced a (same key, same set of books); c is another set's line.
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM period_close_materials"), 2);
  EXPECT_EQ(f.text("SELECT file_path || '|' || sort_order || '|' || amount FROM "
                   "period_close_materials WHERE books = ''"),
            b.string() + "|7|12.0");
  EXPECT_EQ(f.count("SELECT sort_order FROM period_close_materials WHERE books = 'acme'"), 0);

  reindex_period_close_file(*f.index,
                            f.doc("2026-05/run.md", "kind: period_close_run\nstatus: open\n"));
  delete_period_close_rows(*f.index, b);
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM period_close_materials"), 1);
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM period_close_runs"), 1);

  write_file(f.books / "2026-05/items/plain.md", "no front matter\n");
  EXPECT_THROW(reindex_period_close_file(*f.index, f.books / "2026-05/items/plain.md"), Error);
  try {
    reindex_period_close_file(*f.index, f.books / "missing.md");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "read period-close file " + (f.books / "missing.md").string());
  }
}

TEST(PeriodCloseDocs, AmountsAsPeopleWriteThem) {
  struct Case {
    const char* yaml;
    std::optional<double> want;
  } cases[] = {
      {"'1.234,56'", 1234.56},
      {"'1,234.56'", 1234.56},
      {"'12,5'", 12.5},
      {"'1,234'", 1234},
      {"'1.234'", 1234},
      {"'12.50'", 12.5},
      {"'-12,50'", -12.5},
      {"'€ 99.90'", 99.9},
      {"'1.2.3'", std::nullopt},
      {"abc", std::nullopt},
      {"''", std::nullopt},
      {"12", 12},
      {"-3.5", -3.5},
      {"[1]", std::nullopt},
      {"true", std::nullopt},
      // A leading zero is no thousands group: this is an eighth, not 125.
      {"'0.125'", 0.125},
      {"'-0.125'", -0.125},
      {"'0,125'", 0.125},
      {"'-0,125'", -0.125},
      {"'10,125'", 10125},
      {"'1,234,567'", 1234567},
      {"'€ .50'", 0.5},
      {"'12.'", 12},
      {"'.'", std::nullopt},
      {"'-'", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto value = serial::read_yaml<serial::YamlValue>(std::string("v: ") + c.yaml + "\n");
    EXPECT_EQ(parse_amount(*value.find("v")), c.want) << c.yaml;
  }
}

}  // namespace
}  // namespace tessaly::services::registry_index
