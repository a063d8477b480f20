#include "core-lib/src/services/registry_index/fts_rows.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <string>

namespace tessaly::services::registry_index {
std::int64_t fts_rowid(std::string_view file_path) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : file_path) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return static_cast<std::int64_t>(h & 0x7fffffffffffffffull);
}

namespace {
constexpr const char* kDeleteSql = "DELETE FROM registry_fts WHERE rowid = ?1 AND file_path = ?2";
}  // namespace

void delete_fts_row(SQLite::Database& db, std::string_view file_path) {
  SQLite::Statement del(db, kDeleteSql);
  del.bind(1, fts_rowid(file_path));
  del.bind(2, std::string(file_path));
  del.exec();
}

FtsRowWriter::FtsRowWriter(SQLite::Database& db)
    : delete_(db, kDeleteSql),
      insert_(db,
              "INSERT OR REPLACE INTO registry_fts (rowid, file_path, caption, "
              "transcription, ocr_text) VALUES (?1, ?2, ?3, ?4, ?5)") {}

void FtsRowWriter::replace(std::string_view file_path, std::string_view caption,
                           std::string_view transcription, std::string_view ocr_text) {
  const std::int64_t rowid = fts_rowid(file_path);
  // tryReset: a failure of the last use stays on a statement until reset.
  delete_.tryReset();
  delete_.bind(1, rowid);
  delete_.bind(2, std::string(file_path));
  delete_.exec();
  delete_.reset();
  if (caption.empty() && transcription.empty() && ocr_text.empty()) return;
  insert_.tryReset();
  insert_.bind(1, rowid);
  insert_.bind(2, std::string(file_path));
  insert_.bind(3, std::string(caption));
  insert_.bind(4, std::string(transcription));
  insert_.bind(5, std::string(ocr_text));
  insert_.exec();
  insert_.reset();
}

void record_fts_rowid_scheme(SQLite::Database& db) {
  SQLite::Statement put(db, "INSERT OR REPLACE INTO index_metadata (key, value) VALUES (?1, ?2)");
  put.bind(1, std::string(kFtsRowidsKey));
  put.bind(2, std::string(kFtsRowidsScheme));
  put.exec();
}

bool fts_rowids_current(SQLite::Database& db) {
  {
    SQLite::Statement q(db, "SELECT value FROM index_metadata WHERE key = ?1");
    q.bind(1, std::string(kFtsRowidsKey));
    if (q.executeStep() && q.getColumn(0).isText() &&
        q.getColumn(0).getString() == kFtsRowidsScheme) {
      return true;
    }
  }
  {
    SQLite::Statement any(db, "SELECT 1 FROM registry_fts LIMIT 1");
    if (any.executeStep()) return false;
  }
  record_fts_rowid_scheme(db);  // an empty table: nothing is keyed the old way
  return true;
}

void replace_fts_row(SQLite::Database& db, std::string_view file_path, std::string_view caption,
                     std::string_view transcription, std::string_view ocr_text) {
  FtsRowWriter(db).replace(file_path, caption, transcription, ocr_text);
}

}  // namespace tessaly::services::registry_index
