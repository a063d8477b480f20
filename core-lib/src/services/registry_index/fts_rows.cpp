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

void delete_fts_row(SQLite::Database& db, std::string_view file_path) {
  SQLite::Statement del(db, "DELETE FROM registry_fts WHERE rowid = ?1 AND file_path = ?2");
  del.bind(1, fts_rowid(file_path));
  del.bind(2, std::string(file_path));
  del.exec();
}

void replace_fts_row(SQLite::Database& db, std::string_view file_path, std::string_view caption,
                     std::string_view transcription, std::string_view ocr_text) {
  delete_fts_row(db, file_path);
  if (caption.empty() && transcription.empty() && ocr_text.empty()) return;
  SQLite::Statement insert(db,
                           "INSERT OR REPLACE INTO registry_fts (rowid, file_path, caption, "
                           "transcription, ocr_text) VALUES (?1, ?2, ?3, ?4, ?5)");
  insert.bind(1, fts_rowid(file_path));
  insert.bind(2, std::string(file_path));
  insert.bind(3, std::string(caption));
  insert.bind(4, std::string(transcription));
  insert.bind(5, std::string(ocr_text));
  insert.exec();
}

}  // namespace tessaly::services::registry_index
