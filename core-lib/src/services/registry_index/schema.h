// The layout of the registry index: the statements that create the item
// tables and their indexes, shared by the schema step and the full rebuild
// (which builds registry_items_new with exactly the same columns and puts
// the indexes back after its swap).
#pragma once

#include <SQLiteCpp/Database.h>

#include <string>

#include "core-lib/src/services/registry_index/registry_index.h"

namespace tessaly::services::registry_index {

// "CREATE TABLE IF NOT EXISTS <table> (...)" with all 60 columns of
// registry_items.
std::string create_items_table_sql(ItemTable table);

// Creates the 17 indexes of registry_items, each if it does not exist, as
// one batch. Throws SQLite::Exception.
void create_item_indexes(SQLite::Database& db);

}  // namespace tessaly::services::registry_index
