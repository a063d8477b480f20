// The layout of the registry index: the statements that create the item
// tables and their indexes, shared by the schema step and the full rebuild
// (which builds registry_items_new with exactly the same columns and puts
// the indexes back after its swap).
#pragma once

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <string>

#include "core-lib/src/services/registry_index/registry_index.h"

namespace tessaly::services::registry_index {

// "CREATE TABLE IF NOT EXISTS <table> (...)" with all 60 columns of
// registry_items.
std::string create_items_table_sql(ItemTable table);

// Creates the 17 indexes of registry_items, each if it does not exist, as
// one batch. Throws SQLite::Exception.
void create_item_indexes(SQLite::Database& db);

// Settings of a connection for a write of many rows, put back as they were
// when it ends: freed pages are no longer overwritten with zeros (only the
// freed cells in pages written anyway; every note is on disk in full, and a
// full rebuild otherwise wrote the whole old index a second time), and a
// page cache of at least 64 MiB (2 MiB by default). Throws SQLite::Exception when the
// settings cannot be read or set.
class BulkWriteSettings {
 public:
  explicit BulkWriteSettings(SQLite::Database& db);
  ~BulkWriteSettings();
  BulkWriteSettings(const BulkWriteSettings&) = delete;
  BulkWriteSettings& operator=(const BulkWriteSettings&) = delete;

 private:
  static constexpr std::int64_t kBulkCacheKib = -65536;  // negative: KiB, as SQLite counts it
  SQLite::Database& db_;
  std::int64_t secure_delete_ = 1;
  std::int64_t cache_size_ = -2000;
};

}  // namespace tessaly::services::registry_index
