// Keeping the index in step with single files: write or delete one note's
// row (into both item tables while a full rebuild fills registry_items_new),
// copy the photo library's facts into rows, delete one entity row or one
// document's period-close rows, and look items up by source file or hash.
//
// Functions taking an index lock its connection for their whole run;
// functions taking a `SQLite::Database&` expect the caller to hold it.
// Errors are thrown unchanged (SQLite::Exception, or tessaly::Error for a
// note that cannot be read); nothing here logs them.
#pragma once

#include <SQLiteCpp/Statement.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core-lib/src/services/registry_index/fts_rows.h"
#include "core-lib/src/services/registry_index/registry_index.h"
#include "core-lib/src/services/registry_index/registry_row.h"
#include "core/src/models/timeline/timeline_data.h"

namespace tessaly::services::registry_index {

// The listing record of one item, as the timeline and the asset listing show it.
using RegistryItem = models::timeline::TimelineItem;

// Reads the note at `note_path` and writes its row into `table` (INSERT OR
// REPLACE of every column the note gives); for ItemTable::Items then copies
// the photo facts for this one row; then replaces the path's full-text row
// (none when caption, transcription and ocr_text are all absent or empty).
// A failure leaves the steps before it applied; an unreadable note writes
// nothing.
void upsert_fts(SQLite::Database& db, const std::filesystem::path& note_path, ItemTable table);

// The same for a row already built.
void upsert_row(SQLite::Database& db, const RegistryRow& row, ItemTable table);

// upsert_row with its statements prepared once, for writing many rows on
// one connection (the incremental update); lives no longer than the caller
// holds the connection.
class RowWriter {
 public:
  RowWriter(SQLite::Database& db, ItemTable table);
  void write(const RegistryRow& row);

 private:
  ItemTable table_;
  SQLite::Statement insert_;
  std::optional<SQLite::Statement> facts_;  // for ItemTable::Items
  FtsRowWriter fts_;
};

// One UPDATE of registry_items from photo_facts joined on photo_uuid:
// utc_offset, time_zone, live_photo, origin, origin_app and received copied;
// location_name only where the row has none; a fact's no_location 1 sets
// no_location 1 and clears latitude and longitude. With `file_path` only
// that row.
void apply_photo_facts(SQLite::Database& db, const std::optional<std::string>& file_path);

// Whether registry_items_new exists (a full rebuild is filling it). A failed
// query counts as no.
bool rebuild_table_exists(SQLite::Database& db);

// Writes the note's row (every column the full rebuild writes for it) and
// its full-text row, and while registry_items_new exists its row there too,
// all in one transaction: on any failure nothing of the write is left and
// the old rows stand. Then checkpoints the WAL when due.
void upsert_item(RegistryIndex& index, const std::filesystem::path& note_path);

// upsert_fts into registry_items alone, on a connection the caller holds
// locked; no second table, no checkpoint (the incremental update).
void upsert_item_on_connection(SQLite::Database& db, const std::filesystem::path& note_path);

// Deletes the path's row of registry_items (and of registry_items_new while
// it exists) and its full-text row in one transaction, then checkpoints
// when due. A path with no row is no error.
void delete_item(RegistryIndex& index, const std::filesystem::path& note_path);

// Deletes the entity row of the path; none there is no error.
void delete_entity_row(RegistryIndex& index, const std::filesystem::path& note_path);

// Deletes the period_close_runs and period_close_materials rows read from
// the document at `document_path`.
void delete_period_close_rows(RegistryIndex& index, const std::filesystem::path& document_path);

// The note paths (at most 5) of rows whose source_file is `source_file`, in
// the database's order. A path that is not text fails the call
// (UnreadableRow).
std::vector<std::string> find_by_source_file(RegistryIndex& index, std::string_view source_file);

// The items whose source_file_xxhash is `hash`, newest capture first. A row
// that cannot be turned into an item is logged and skipped.
std::vector<RegistryItem> find_by_hash(RegistryIndex& index, std::string_view hash);

// The 22 columns find_by_hash selects, for statements that read items.
std::string_view item_columns_sql();

// The item of one row of item_columns_sql, read by position. Throws
// UnreadableRow naming the column that cannot be converted.
RegistryItem registry_item_from_row(const SQLite::Statement& row);

// What follows the last "#" of a time entry's or breadcrumb's path
// ("entry-3" of ".../data.json#entry-3"); the whole path when it has none.
std::string_view entry_suffix(std::string_view file_path);

}  // namespace tessaly::services::registry_index
