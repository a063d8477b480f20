// Helpers of the registry index tests: a temporary vault with its index
// file, and small readers of what the database holds.
#pragma once

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core-lib/src/services/registry_index/registry_index.h"
#include "tests/support/test_support.h"

namespace tessaly::services::registry_index::testing {

// A vault folder with its registry folder and an index file beside it.
struct IndexFixture {
  tessaly::testing::TempDir dir;
  std::filesystem::path registry = dir / "vault/Registry";
  std::filesystem::path db_path = dir / "cache/registry_index.sqlite";

  std::shared_ptr<RegistryIndex> open(const IndexOptions& options = {}) const {
    return open_index_at(registry, db_path, options);
  }
  // A plain connection of its own on the same file, as another process has.
  SQLite::Database raw() const {
    return SQLite::Database(db_path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  }
};

// The first column of the first row of `sql` as text; none for NULL or no row.
inline std::optional<std::string> text_of(SQLite::Database& db, const std::string& sql) {
  SQLite::Statement q(db, sql);
  if (!q.executeStep() || q.getColumn(0).isNull()) return std::nullopt;
  return q.getColumn(0).getString();
}

inline long long count_of(SQLite::Database& db, const std::string& sql) {
  SQLite::Statement q(db, sql);
  q.executeStep();
  return q.getColumn(0).getInt64();
}

// The column names of `table` in order.
inline std::vector<std::string> columns_of(SQLite::Database& db, const std::string& table) {
  SQLite::Statement q(db, "PRAGMA table_info(" + table + ")");
  std::vector<std::string> out;
  while (q.executeStep()) out.push_back(q.getColumn(1).getString());
  return out;
}

inline bool has_object(SQLite::Database& db, const std::string& type, const std::string& name) {
  SQLite::Statement q(db, "SELECT 1 FROM sqlite_master WHERE type = ?1 AND name = ?2");
  q.bind(1, type);
  q.bind(2, name);
  return q.executeStep();
}

}  // namespace tessaly::services::registry_index::testing
