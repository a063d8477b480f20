#include "core-lib/src/services/registry_index/item_writes.h"

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include "core-lib/src/services/registry_index/capture_times.h"
#include "core-lib/src/services/registry_index/fts_rows.h"
#include "core-lib/src/services/registry_index/row_reading.h"
#include "core/src/error.h"
#include "core/src/log.h"
#include "core/src/text/utf8.h"

namespace tessaly::services::registry_index {
namespace fs = std::filesystem;

namespace {

auto logger() {
  return log::get("tessaly::services::registry_index");
}

std::string path_text(const fs::path& p) {
  return text::lossy_utf8(p.string());
}

// The statement text of a delete by file_path from one of the item tables.
std::string delete_sql(ItemTable table) {
  return "DELETE FROM " + std::string(table_name(table)) + " WHERE file_path = ?1";
}

void delete_path(SQLite::Database& db, const std::string& sql, const std::string& path) {
  SQLite::Statement q(db, sql);
  q.bind(1, path);
  q.exec();
}

}  // namespace

namespace {

std::string photo_facts_sql(bool one_row) {
  std::string sql =
      "UPDATE registry_items SET "
      "utc_offset = f.utc_offset, time_zone = f.time_zone, live_photo = f.live_photo, "
      "origin = f.origin, origin_app = f.origin_app, received = f.received, "
      "location_name = COALESCE(registry_items.location_name, f.location_name), "
      "no_location = CASE WHEN f.no_location = 1 THEN 1 ELSE registry_items.no_location END, "
      "latitude = CASE WHEN f.no_location = 1 THEN NULL ELSE registry_items.latitude END, "
      "longitude = CASE WHEN f.no_location = 1 THEN NULL ELSE registry_items.longitude END "
      "FROM photo_facts f WHERE f.photo_uuid = registry_items.photo_uuid";
  if (one_row) sql += " AND registry_items.file_path = ?1";
  return sql;
}

}  // namespace

void apply_photo_facts(SQLite::Database& db, const std::optional<std::string>& file_path) {
  SQLite::Statement q(db, photo_facts_sql(file_path.has_value()));
  if (file_path) q.bind(1, *file_path);
  q.exec();
}

RowWriter::RowWriter(SQLite::Database& db, ItemTable table)
    : table_(table), insert_(db, insert_row_sql(table, /*or_replace=*/true)), fts_(db) {
  if (table == ItemTable::Items) facts_.emplace(db, photo_facts_sql(true));
}

void RowWriter::write(const RegistryRow& row) {
  // The whole row is replaced: a column the note does not give (time_zone,
  // the time-entry columns) goes back to NULL until the photo facts or a
  // rebuild fill it again, and indexed_at takes the time of this write.
  try {
    insert_registry_row(insert_, row);
  } catch (...) {
    insert_.tryReset();
    throw;
  }
  if (facts_) {
    facts_->tryReset();
    facts_->bind(1, row.file_path);
    facts_->exec();
    facts_->reset();
  }
  fts_.replace(row.file_path, row.caption.value_or(""), row.transcription.value_or(""),
               row.ocr_text.value_or(""));
}

void upsert_row(SQLite::Database& db, const RegistryRow& row, ItemTable table) {
  RowWriter(db, table).write(row);
}

void upsert_fts(SQLite::Database& db, const fs::path& note_path, ItemTable table) {
  upsert_row(db, registry_row_from_note(note_path), table);
}

bool rebuild_table_exists(SQLite::Database& db) {
  try {
    SQLite::Statement q(db,
                        "SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE type='table' AND "
                        "name='registry_items_new')");
    return q.executeStep() && q.getColumn(0).getInt() != 0;
  } catch (const std::exception&) {
    return false;
  }
}

namespace {

// Runs `work` as one write transaction: a failure anywhere in it undoes all
// of it, so a note's row never stands without its full-text row (or the
// reverse) and the two item tables never disagree. Call with the
// connection lock held and no transaction open.
template <class F>
void in_one_transaction(SQLite::Database& db, F work) {
  db.exec("BEGIN IMMEDIATE");
  try {
    work();
    db.exec("COMMIT");
  } catch (...) {
    if (!sqlite3_get_autocommit(db.getHandle())) {
      try {
        db.exec("ROLLBACK");
      } catch (const std::exception& e) {
        // The write's own error is the one to report.
        logger()->warn("Rolling back a single-note write failed: {}", e.what());
      }
    }
    throw;
  }
}

}  // namespace

void upsert_item(RegistryIndex& index, const fs::path& note_path) {
  auto locked = index.lock();
  SQLite::Database& db = locked.db();
  // Built once, before the transaction: both tables get the same row, the
  // note is read once, and a note that cannot be read writes nothing.
  const RegistryRow row = registry_row_from_note(note_path);
  in_one_transaction(db, [&] {
    upsert_row(db, row, ItemTable::Items);
    if (rebuild_table_exists(db)) {
      logger()->debug("Rebuild in progress, also inserting into registry_items_new: {}",
                      note_path.string());
      upsert_row(db, row, ItemTable::ItemsNew);
    }
  });
  checkpoint_wal_if_due(index, db);
}

void upsert_item_on_connection(SQLite::Database& db, const fs::path& note_path) {
  upsert_fts(db, note_path, ItemTable::Items);
}

void delete_item(RegistryIndex& index, const fs::path& note_path) {
  auto locked = index.lock();
  SQLite::Database& db = locked.db();
  const std::string path = path_text(note_path);
  in_one_transaction(db, [&] {
    delete_path(db, delete_sql(ItemTable::Items), path);
    if (rebuild_table_exists(db)) delete_path(db, delete_sql(ItemTable::ItemsNew), path);
    delete_fts_row(db, path);
  });
  checkpoint_wal_if_due(index, db);
}

void delete_entity_row(RegistryIndex& index, const fs::path& note_path) {
  auto locked = index.lock();
  delete_path(locked.db(), "DELETE FROM entities WHERE file_path = ?1", path_text(note_path));
}

void delete_period_close_rows(RegistryIndex& index, const fs::path& document_path) {
  auto locked = index.lock();
  const std::string path = path_text(document_path);
  delete_path(locked.db(), "DELETE FROM period_close_runs WHERE file_path = ?1", path);
  delete_path(locked.db(), "DELETE FROM period_close_materials WHERE file_path = ?1", path);
}

std::vector<std::string> find_by_source_file(RegistryIndex& index, std::string_view source_file) {
  auto locked = index.lock();
  SQLite::Statement q(locked.db(),
                      "SELECT file_path FROM registry_items WHERE source_file = ?1 LIMIT 5");
  q.bind(1, std::string(source_file));
  std::vector<std::string> out;
  // A path that is not text fails the look-up rather than answering "".
  while (q.executeStep()) out.push_back(text_at(q, 0));
  return out;
}

std::string_view item_columns_sql() {
  return "file_path, item_type, captured_at AS captured_at_epoch, status, visual_status, "
         "audio_status, photo_uuid, media_type, is_favorite, is_hidden, caption, transcription, "
         "voice_source, identity_id, source_file, source_file_xxhash, life_domains, "
         "transcript_only, people, location_name, locality, albums";
}

std::vector<RegistryItem> find_by_hash(RegistryIndex& index, std::string_view hash) {
  auto locked = index.lock();
  SQLite::Statement q(locked.db(), "SELECT " + std::string(item_columns_sql()) +
                                       " FROM registry_items WHERE source_file_xxhash = ?1 "
                                       "ORDER BY captured_at DESC");
  q.bind(1, std::string(hash));
  std::vector<RegistryItem> out;
  for_each_readable_row(q,
                        "Failed to parse row in find_by_hash: ", [&](const SQLite::Statement& row) {
                          out.push_back(registry_item_from_row(row));
                        });
  return out;
}

namespace {

// The file name without its last extension; "unknown" when the path names no
// file (empty, ending in a separator, "." or "..") or the name is not valid
// UTF-8.
std::string stem_or_unknown(std::string_view path) {
  const fs::path name = fs::path(std::string(path)).filename();
  if (name.empty() || name == "." || name == "..") return "unknown";
  const std::string stem = name.stem().string();
  if (stem.empty() || !text::is_valid_utf8(stem)) return "unknown";
  return stem;
}

}  // namespace

std::string_view entry_suffix(std::string_view file_path) {
  const auto last_hash = file_path.rfind('#');
  return last_hash == std::string_view::npos ? file_path : file_path.substr(last_hash + 1);
}

RegistryItem registry_item_from_row(const SQLite::Statement& row) {
  RegistryItem item;
  const std::string file_path = text_at(row, 0);
  item.type = text_at(row, 1);
  const auto captured = optional_number_at(row, 2);
  item.status = text_at(row, 3);
  item.visual_status = optional_text_at(row, 4);
  item.audio_status = optional_text_at(row, 5);
  item.photo_uuid = optional_text_at(row, 6);
  item.media_type = optional_text_at(row, 7);
  item.is_favorite = optional_bool_at(row, 8);
  item.is_hidden = optional_bool_at(row, 9);
  item.caption = optional_text_at(row, 10);
  item.transcription = optional_text_at(row, 11);
  item.voice_source = optional_text_at(row, 12);
  item.identity_id = optional_text_at(row, 13);
  item.source_file = optional_text_at(row, 14);
  item.source_file_xxhash = optional_text_at(row, 15);
  item.life_domains = comma_list(optional_text_at(row, 16));
  item.transcript_only = optional_bool_at(row, 17);
  item.people = comma_list(optional_text_at(row, 18));
  item.location_name = optional_text_at(row, 19);
  item.locality = optional_text_at(row, 20);
  item.albums = comma_list(optional_text_at(row, 21));

  item.file_path = file_path;
  auto when = capture_date(captured);
  item.date = std::move(when.date);
  item.timestamp = when.timestamp_ms;

  if (item.type == "voice_memo") {
    item.id = "voice-memo-" + stem_or_unknown(file_path);
  } else if (item.type == "time_entry") {
    item.id = "time-entry-" +
              stem_or_unknown(std::string_view(file_path).substr(0, file_path.find('#'))) + "-" +
              std::string(entry_suffix(file_path));
  } else {
    item.id = item.type + "-" + item.photo_uuid.value_or("unknown");
  }
  if (item.type == "photo") {
    item.title = "Photo";
  } else if (item.type == "video") {
    item.title = "Video";
  } else if (item.type == "voice_memo") {
    item.title = "Voice Memo";
  } else if (item.type == "time_entry") {
    item.title = "Time Entry";
  } else {
    item.title = "Item";
  }
  item.processed = item.status == "done";
  item.is_from_current_identity = true;
  item.is_accessible = true;
  return item;
}

}  // namespace tessaly::services::registry_index
