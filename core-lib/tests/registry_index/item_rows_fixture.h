// An index with registry_items rows put in directly, as the writers of notes
// and time logs would leave them, for the readers' tests.
#pragma once

#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "core-lib/src/services/registry_index/registry_index.h"
#include "registry_test_support.h"

namespace tessaly::services::registry_index::testing {

// A column value as stored: NULL, INTEGER, REAL or TEXT.
using Stored = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

struct ItemRowsFixture : IndexFixture {
  std::shared_ptr<RegistryIndex> index = open();

  // A row of `type` at `path`, captured at `captured` epoch seconds (none:
  // NULL), with `status`.
  void add(const std::string& path, const std::string& type, std::optional<std::int64_t> captured,
           Stored status = std::string("done")) {
    auto locked = index->lock();
    SQLite::Statement q(locked.db(),
                        "INSERT INTO registry_items (file_path, item_type, captured_at, status) "
                        "VALUES (?1, ?2, ?3, ?4)");
    q.bind(1, path);
    q.bind(2, type);
    if (captured) q.bind(3, *captured);
    bind(q, 4, status);
    q.exec();
  }

  // Sets `column` (a name written in the test) of the row at `path`.
  void set(const std::string& path, const std::string& column, Stored value) {
    auto locked = index->lock();
    SQLite::Statement q(locked.db(),
                        "UPDATE registry_items SET " + column + " = ?1 WHERE file_path = ?2");
    bind(q, 1, value);
    q.bind(2, path);
    if (q.exec() != 1) throw std::runtime_error("no row " + path);
  }

  static void bind(SQLite::Statement& q, int n, const Stored& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) q.bind(n, *i);
    if (const auto* d = std::get_if<double>(&value)) q.bind(n, *d);
    if (const auto* s = std::get_if<std::string>(&value)) q.bind(n, *s);
  }
};

// The epoch second of a UTC date-time "YYYY-MM-DD HH:MM:SS", as SQLite reads it.
inline std::int64_t utc(const std::string& date_time) {
  SQLite::Database db(":memory:");
  SQLite::Statement q(db, "SELECT unixepoch(?1)");
  q.bind(1, date_time);
  q.executeStep();
  return q.getColumn(0).getInt64();
}

// The file paths of a listing's records, in order.
template <class Records>
std::vector<std::string> paths_of(const Records& records) {
  std::vector<std::string> out;
  for (const auto& r : records) {
    if constexpr (requires { r.file_path.value(); }) {
      out.push_back(r.file_path.value_or("?"));
    } else {
      out.push_back(r.file_path);
    }
  }
  return out;
}

}  // namespace tessaly::services::registry_index::testing
