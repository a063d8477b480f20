// How rows of the full-text table registry_fts are keyed. Its file_path
// column is not indexed (FTS5 indexes only the texts), so finding a note's
// row by path reads the whole table: a thousand single-note writes on a
// large vault would each scan every transcript. Each row's rowid is instead
// a fixed hash of its path, so a note's row is one rowid look-up away.
//
// Two paths with the same hash (about one chance in 10^9 for a vault of a
// hundred thousand notes) share a rowid: the later write replaces the other
// note's text in searches until the next full rebuild; nothing fails.
#pragma once

#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <string_view>

namespace SQLite {
class Database;
}

namespace tessaly::services::registry_index {

// The rowid of `file_path`'s full-text row: FNV-1a of its bytes, 63 bits.
// Stable across builds and machines, since the database outlives both.
std::int64_t fts_rowid(std::string_view file_path);

// Replaces the full-text row of `file_path` with the three texts, or only
// deletes it when all three are absent or empty.
void replace_fts_row(SQLite::Database& db, std::string_view file_path, std::string_view caption,
                     std::string_view transcription, std::string_view ocr_text);

// replace_fts_row with its two statements prepared once, for many rows on
// one connection; lives no longer than the caller holds the connection.
class FtsRowWriter {
 public:
  explicit FtsRowWriter(SQLite::Database& db);
  void replace(std::string_view file_path, std::string_view caption, std::string_view transcription,
               std::string_view ocr_text);

 private:
  SQLite::Statement delete_;
  SQLite::Statement insert_;
};

// Deletes the full-text row of `file_path`; none there is no error.
void delete_fts_row(SQLite::Database& db, std::string_view file_path);

// Files written before rows were keyed by fts_rowid hold rows under other
// rowids, which a single-note write would never find: it would add a second
// row beside the old one. The key below, in index_metadata, says the file's
// rows are keyed this way; the full rebuild (which refills the table) writes
// it, and the schema step flags a file without it for a full rebuild.
inline constexpr std::string_view kFtsRowidsKey = "fts_rowids";
inline constexpr std::string_view kFtsRowidsScheme = "fnv1a63-path";

// Writes kFtsRowidsKey with the current scheme. Throws SQLite::Exception.
void record_fts_rowid_scheme(SQLite::Database& db);

// Whether the file's full-text rows are keyed by fts_rowid: the key holds
// the current scheme, or the table has no rows at all (then the key is
// written here). False otherwise; throws what the queries throw.
bool fts_rowids_current(SQLite::Database& db);

}  // namespace tessaly::services::registry_index
