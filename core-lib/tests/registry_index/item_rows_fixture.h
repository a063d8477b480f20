// A fresh index with registry_items rows put in directly, as the writers of
// notes and time logs would leave them, for the tests of the index's queries.
#pragma once

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core-lib/src/services/registry_index/registry_index.h"
#include "registry_test_support.h"

namespace tessaly::services::registry_index::testing {

// A column and its value written as an SQL literal ("'pending'", "NULL",
// "unixepoch() + 60").
using Column = std::pair<std::string, std::string>;

// A column value as stored and bound: NULL, INTEGER, REAL or TEXT.
using Stored = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

struct ItemRowsFixture : IndexFixture {
  std::shared_ptr<RegistryIndex> index = open();

  void exec(const std::string& sql) {
    auto locked = index->lock();
    locked.db().exec(sql);
  }

  // One row: its path (an SQL literal, so a test can write NULL), its item
  // type and further columns.
  void add_row(const std::string& path_literal, const std::string& type,
               const std::vector<Column>& columns = {}) {
    std::string names = "file_path, item_type";
    std::string values = path_literal + ", '" + type + "'";
    for (const auto& [name, value] : columns) {
      names += ", " + name;
      values += ", " + value;
    }
    exec("INSERT INTO registry_items (" + names + ") VALUES (" + values + ")");
  }
  void add(const std::string& path, const std::string& type,
           const std::vector<Column>& columns = {}) {
    add_row("'" + path + "'", type, columns);
  }

  // A row of `type` at `path`, captured at `captured` epoch seconds (none:
  // NULL), with `status`; the values are bound, not written as SQL.
  void add_captured(const std::string& path, const std::string& type,
                    std::optional<std::int64_t> captured, Stored status = std::string("done")) {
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

  // Fills registry_items with `rows` bulky rows, closes the index and writes
  // garbage over the last third of the file, where those rows lie, then
  // reopens it without the schema step: preparing a statement still works,
  // reading the table fails.
  void damage_item_pages(int rows = 2000) {
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
         std::to_string(rows) +
         ") INSERT INTO registry_items (file_path, item_type, audio_status, visual_status, "
         "triage_status, caption, photo_uuid, captured_at, latitude, longitude, people, "
         "location_name, source_file) SELECT '/bulk/' || i || '.md', 'photo', 'pending', "
         "'pending', NULL, hex(randomblob(150)), 'U' || i, i, 10, 10, 'Anna', 'Park', "
         "'/bulk/' || i || '.m4a' FROM n");
    {
      auto locked = index->lock();
      locked.db().exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    index.reset();
    const auto size = std::filesystem::file_size(db_path);
    std::fstream file(db_path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(size - size / 3));
    const std::string garbage(size / 3, '\x5a');
    file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    file.close();
    index = std::make_shared<RegistryIndex>(registry, open_connection(db_path));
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

// Calls of the index under test, each made to fail in the same way.
using Calls = std::vector<std::function<void()>>;

// Expects every call to throw SQLite's error; with `code`, that primary
// result code (SQLITE_CORRUPT: no call may hand back a result read past a
// damaged page).
inline void expect_sqlite_errors(const Calls& calls, std::optional<int> code = std::nullopt) {
  for (std::size_t i = 0; i < calls.size(); ++i) {
    try {
      calls[i]();
      ADD_FAILURE() << "call " << i << " gave a result";
    } catch (const SQLite::Exception& e) {
      if (code) EXPECT_EQ(e.getErrorCode(), *code) << "call " << i << ": " << e.what();
    }
  }
}

// Replaces registry_items by a table that has none of the queried columns.
inline void strip_item_columns(ItemRowsFixture& f) {
  f.exec("DROP TABLE registry_items");
  f.exec("CREATE TABLE registry_items (file_path TEXT PRIMARY KEY, note TEXT)");
}

}  // namespace tessaly::services::registry_index::testing
