#include "core-lib/src/services/registry_index/full_rebuild.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core-lib/src/paths/walks.h"
#include "core-lib/src/runtime/parallel_pool.h"
#include "core-lib/src/services/registry_index/elapsed.h"
#include "core-lib/src/services/registry_index/entity_pass.h"
#include "core-lib/src/services/registry_index/fts_rows.h"
#include "core-lib/src/services/registry_index/item_writes.h"
#include "core-lib/src/services/registry_index/note_paths.h"
#include "core-lib/src/services/registry_index/period_close_docs.h"
#include "core-lib/src/services/registry_index/registry_row.h"
#include "core-lib/src/services/registry_index/schema.h"
#include "core-lib/src/services/registry_index/time_entries.h"
#include "core/src/clock.h"
#include "core/src/error.h"
#include "core/src/log.h"
#include "core/src/serial/rfc3339.h"

namespace tessaly::services::registry_index {
namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

auto logger() {
  return log::get("tessaly::services::registry_index");
}

constexpr std::size_t kParseWarnings = 20;
constexpr std::int32_t kInsertWarnings = 5;

std::string elapsed_since(Steady::time_point start) {
  return format_elapsed(Steady::now() - start);
}

std::string folder_list(const std::vector<fs::path>& folders) {
  std::string out = "[";
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (i) out += ", ";
    out += '"' + folders[i].string() + '"';
  }
  return out + "]";
}

// Appends the notes of every folder that exists. A folder below them that
// cannot be listed (a path too long, say) costs only its own notes, and is
// logged.
void collect_notes(const std::vector<fs::path>& folders, std::vector<fs::path>& out) {
  for (const auto& folder : folders) {
    std::vector<fs::path> skipped;
    auto files = paths::list_reachable_files(folder, skipped);
    out.insert(out.end(), std::make_move_iterator(files.begin()),
               std::make_move_iterator(files.end()));
    log_unlisted_folders(skipped);
  }
}

// The run's statements, each named for the test seam. Tracks what a failure
// must undo: an open transaction and `synchronous` OFF.
class Statements {
 public:
  Statements(SQLite::Database& db, const RebuildExtras& extras) : db_(db), extras_(extras) {}

  // Undoes what a failed run left open; a rollback or pragma that fails
  // here cannot be helped and must not hide the run's own error.
  ~Statements() {
    if (!sqlite3_get_autocommit(db_.getHandle())) {
      try {
        db_.exec("ROLLBACK");
      } catch (const std::exception& e) {
        logger()->warn("Rebuild: rollback failed: {}", e.what());
      }
    }
    if (sync_off_) {
      try {
        db_.exec("PRAGMA synchronous=NORMAL");
      } catch (const std::exception& e) {
        logger()->warn("Rebuild: could not restore synchronous=NORMAL: {}", e.what());
      }
    }
  }

  void before(std::string_view step) {
    if (extras_.before_step) extras_.before_step(step);
  }
  void exec(std::string_view step, const std::string& sql) {
    before(step);
    db_.exec(sql);
  }
  void synchronous_off() {
    exec("synchronous off", "PRAGMA synchronous=OFF");
    sync_off_ = true;
  }
  void synchronous_normal() {
    exec("synchronous normal", "PRAGMA synchronous=NORMAL");
    sync_off_ = false;
  }

 private:
  SQLite::Database& db_;
  const RebuildExtras& extras_;
  bool sync_off_ = false;
};

struct Parsed {
  std::vector<RegistryRow> rows;
  std::size_t failures = 0;
};

// Builds the rows of both lists on the shared pool, each list in file order.
Parsed parse_notes(const std::vector<fs::path>& photos, const std::vector<fs::path>& voices,
                   const ProgressSink& progress, std::size_t& photo_rows, std::size_t& voice_rows) {
  const std::size_t total = photos.size() + voices.size();
  std::atomic<std::size_t> processed{0};
  std::atomic<std::size_t> failures{0};
  auto build = [&](const fs::path& file) -> std::optional<RegistryRow> {
    std::optional<RegistryRow> row;
    std::string error;
    try {
      row.emplace(registry_row_from_note(file));
    } catch (const std::exception& e) {
      error = e.what();
    }
    const std::size_t n = processed.fetch_add(1) + 1;
    if (n % 5000 == 0) {
      progress(static_cast<std::uint32_t>(5 + (n * 30) / std::max<std::size_t>(total, 1)),
               fmt::format("Parsing files... ({}/{})", n, total));
    }
    if (!row) {
      const std::size_t count = failures.fetch_add(1) + 1;
      if (count <= kParseWarnings) logger()->warn("Failed to parse {}: {}", file.string(), error);
    }
    return row;
  };
  auto& pool = runtime::shared_parallel_pool();
  auto photo_results = pool.map(photos, build);
  auto voice_results = pool.map(voices, build);
  Parsed out;
  out.rows.reserve(total);
  photo_rows = voice_rows = 0;
  for (auto& r : photo_results) {
    if (r) out.rows.push_back(std::move(*r)), ++photo_rows;
  }
  for (auto& r : voice_results) {
    if (r) out.rows.push_back(std::move(*r)), ++voice_rows;
  }
  out.failures = failures.load();
  return out;
}

std::uint64_t time_entry_pass(SQLite::Database& db, Statements& st, const fs::path& notes,
                              const ProgressSink& progress, const RebuildExtras& extras) {
  const fs::path folder = notes / "parsed-time-logs";
  std::error_code ec;
  const bool exists = fs::exists(folder, ec);
  logger()->info("Looking for time entries at {} (exists: {})", folder.string(), exists);
  if (!exists) {
    logger()->warn("Time logs path does not exist: {}", folder.string());
    return 0;
  }
  st.before("time entries");
  const std::uint64_t count = rebuild_time_entries(db, folder, progress, extras.owner_identity_id);
  logger()->info("Indexed {} time log entries", count);
  return count;
}

// Refills registry_fts from registry_items, each row under the rowid that
// single-note writes use (fts_rows.h). Rows go in ascending rowid order:
// FTS5 appends to its doclists in that order, and random order made the
// refill take twice as long.
void fill_full_text(SQLite::Database& db) {
  std::vector<std::pair<std::int64_t, std::int64_t>> keys;  // full-text rowid, item rowid
  {
    SQLite::Statement q(db,
                        "SELECT rowid, file_path FROM registry_items WHERE caption IS NOT NULL "
                        "OR transcription IS NOT NULL OR ocr_text IS NOT NULL");
    while (q.executeStep()) {
      keys.emplace_back(fts_rowid(q.getColumn(1).getString()), q.getColumn(0).getInt64());
    }
  }
  std::sort(keys.begin(), keys.end());
  SQLite::Statement read(db,
                         "SELECT file_path, COALESCE(caption, ''), COALESCE(transcription, ''), "
                         "COALESCE(ocr_text, '') FROM registry_items WHERE rowid = ?1");
  SQLite::Statement insert(db,
                           "INSERT OR REPLACE INTO registry_fts (rowid, file_path, caption, "
                           "transcription, ocr_text) VALUES (?1, ?2, ?3, ?4, ?5)");
  for (const auto& [key, item] : keys) {
    read.bind(1, item);
    if (read.executeStep()) {
      insert.bind(1, key);
      // The texts stay valid until `read` moves on, after the insert ran.
      for (int c = 0; c < 4; ++c) insert.bindNoCopy(c + 2, read.getColumn(c).getText());
      insert.exec();
      insert.reset();
    }
    read.reset();
  }
}

void swap_tables(SQLite::Database& db, Statements& st, const ProgressSink& progress) {
  // One transaction: another connection sees the old table or the new one,
  // never neither, and a failure anywhere puts everything back.
  progress(93, "Swapping tables...");
  logger()->info("Swapping tables: dropping old, renaming new...");
  st.exec("begin swap", "BEGIN IMMEDIATE");
  st.exec("drop registry_items", "DROP TABLE IF EXISTS registry_items");
  st.exec("rename registry_items_new", "ALTER TABLE registry_items_new RENAME TO registry_items");
  st.before("photo facts");
  apply_photo_facts(db, std::nullopt);

  progress(96, "Recreating indexes...");
  st.before("item indexes");
  create_item_indexes(db);

  const auto fts_start = Steady::now();
  // Emptied by dropping and creating it again as the schema made it: FTS5
  // deletes row by row, reading every old text back to unindex it, which
  // took as long as filling the table anew.
  std::string fts_sql;
  {
    st.before("read full text table");
    SQLite::Statement q(
        db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'registry_fts'");
    if (!q.executeStep()) throw Error("The full-text table registry_fts is missing");
    fts_sql = q.getColumn(0).getString();
  }
  st.exec("drop full text", "DROP TABLE registry_fts");
  st.exec("create full text", fts_sql);
  st.before("fill full text");
  fill_full_text(db);
  logger()->info("FTS5 repopulate complete in {}", elapsed_since(fts_start));

  progress(99, "Finalizing index...");
  st.before("schema version");
  SQLite::Statement version(
      db, "INSERT OR REPLACE INTO index_metadata (key, value) VALUES ('schema_version', ?1)");
  version.bind(1, std::string(kSchemaVersion));
  version.exec();
  record_fts_rowid_scheme(db);  // the full-text table was just refilled under these keys
  st.before("last full rebuild");
  SQLite::Statement stamp(
      db, "INSERT OR REPLACE INTO index_metadata (key, value) VALUES ('last_full_rebuild', ?1)");
  stamp.bind(1, serial::format_rfc3339_utc(tessaly::clock().now()));
  stamp.exec();
  st.exec("commit swap", "COMMIT");
}

// Period-close documents under <notes>/bookkeeping: the run.md and the
// notes of the "items" folder of each period folder, both of the unnamed
// set (bookkeeping/<period>) and of named sets of books
// (bookkeeping/<books>/<period>), so a rebuild keeps every set's rows.
// Never fails.
std::int32_t index_period_close_documents(SQLite::Database& db, const fs::path& books,
                                          const RebuildExtras& extras) {
  for (const char* sql : {"DELETE FROM period_close_runs", "DELETE FROM period_close_materials"}) {
    try {
      db.exec(sql);
    } catch (const std::exception&) {
    }
  }
  std::error_code ec;
  if (!fs::is_directory(books, ec)) return 0;
  std::int32_t count = 0;
  auto index_one = [&](const fs::path& doc) {
    try {
      check_readable_note(doc);  // a pipe under a document's name would never end
      if (extras.period_close_document) {
        extras.period_close_document(db, doc);
      } else {
        index_period_close_docs(db, doc);
      }
      ++count;
    } catch (const std::exception&) {
    }
  };
  auto index_folder = [&](const fs::path& folder) {
    std::error_code e2;
    if (fs::is_regular_file(folder / "run.md", e2)) index_one(folder / "run.md");
    const fs::path items = folder / "items";
    if (!fs::is_directory(items, e2)) return;
    for (fs::directory_iterator item(items, e2); !e2 && item != fs::directory_iterator();
         item.increment(e2)) {
      if (item->path().extension() == ".md") index_one(item->path());
    }
  };
  auto subfolders = [](const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code e2;
    for (fs::directory_iterator it(folder, e2); !e2 && it != fs::directory_iterator();
         it.increment(e2)) {
      std::error_code type_ec;
      if (!it->is_symlink(type_ec) && it->is_directory(type_ec)) out.push_back(it->path());
    }
    return out;
  };
  for (const fs::path& folder : subfolders(books)) {
    index_folder(folder);
    if (folder.filename() == "items") continue;
    for (const fs::path& period : subfolders(folder)) {
      if (period.filename() != "items") index_folder(period);
    }
  }
  return count;
}

// The documents' rows replaced in one transaction: the shell, reading the
// file meanwhile, finds the old rows or the new ones, never empty tables;
// a commit that fails keeps the old rows.
void index_period_close(SQLite::Database& db, const fs::path& notes, const RebuildExtras& extras) {
  bool in_transaction = false;
  try {
    db.exec("BEGIN");
    in_transaction = true;
  } catch (const std::exception& e) {
    logger()->warn("Period-close documents indexed without a transaction: {}", e.what());
  }
  std::int32_t count = index_period_close_documents(db, notes / "bookkeeping", extras);
  if (in_transaction) {
    try {
      db.exec("COMMIT");
    } catch (const std::exception& e) {
      logger()->warn("Period-close documents not indexed, the earlier rows stay: {}", e.what());
      try {
        db.exec("ROLLBACK");
      } catch (const std::exception&) {
      }
      count = 0;
    }
  }
  if (count > 0) logger()->info("Indexed {} period-close files during rebuild", count);
}

}  // namespace

std::uint64_t rebuild_full(Connection& conn, const fs::path& registry, const fs::path& notes,
                           const ProgressSink& progress, const RebuildExtras& extras) {
  std::lock_guard lock(conn.mutex);
  SQLite::Database& db = conn.db;
  const BulkWriteSettings bulk(db);  // put back after `st` has rolled back what failed
  Statements st(db, extras);

  logger()->info("Starting stale-while-revalidate rebuild (building into temp table)...");
  progress(0, "Preparing index...");
  st.exec("drop registry_items_new", "DROP TABLE IF EXISTS registry_items_new");
  st.exec("create registry_items_new", create_items_table_sql(ItemTable::ItemsNew));

  // One walk of the tree finds all three kinds of folder.
  logger()->info("Collecting photo directories from {}", registry.string());
  const auto kinds = paths::kind_dirs(registry);
  const auto& photo_folders = kinds.photos;
  const auto& voice_folders = kinds.voice;
  const auto& media_folders = kinds.media;
  logger()->info("Found {} photo directories", photo_folders.size());
  logger()->info("Collecting voice directories from {}", registry.string());
  logger()->info("Found {} voice directories: {}", voice_folders.size(),
                 folder_list(voice_folders));
  logger()->info("Collecting media directories from {}", registry.string());
  logger()->info("Found {} media directories: {}", media_folders.size(),
                 folder_list(media_folders));

  progress(2, "Scanning directories...");
  std::vector<fs::path> photo_files;
  std::vector<fs::path> voice_files;
  collect_notes(photo_folders, photo_files);
  collect_notes(media_folders, photo_files);
  collect_notes(voice_folders, voice_files);
  const std::size_t total = photo_files.size() + voice_files.size();
  progress(5, fmt::format("Found {} files to index", total));
  logger()->info("Found {} photo/media files and {} voice files to index", photo_files.size(),
                 voice_files.size());

  logger()->info("Parsing files in parallel...");
  const auto parse_start = Steady::now();
  std::size_t photo_rows = 0;
  std::size_t voice_rows = 0;
  Parsed parsed = parse_notes(photo_files, voice_files, progress, photo_rows, voice_rows);
  if (parsed.failures > 0) {
    logger()->error("Registry index build: {} files failed to parse (check warnings above)",
                    parsed.failures);
  }
  if (parsed.failures > kParseWarnings) {
    logger()->error("(Only first 20 errors were logged, {} more suppressed)",
                    parsed.failures - kParseWarnings);
  }
  logger()->info("Parsed {} photo files and {} voice files ({} errors) in {}", photo_rows,
                 voice_rows, parsed.failures, elapsed_since(parse_start));

  progress(40, "Inserting into index...");
  logger()->info("Starting bulk insert with prepared statement...");
  const auto insert_start = Steady::now();
  const std::size_t row_count = parsed.rows.size();
  logger()->info("Inserting {} items in single transaction...", row_count);
  st.synchronous_off();
  st.exec("begin insert", "BEGIN TRANSACTION");
  std::uint64_t inserted = 0;
  std::int32_t insert_failures = 0;
  {
    st.before("prepare insert");
    SQLite::Statement insert(db, insert_row_sql(ItemTable::ItemsNew));
    for (const auto& row : parsed.rows) {
      try {
        insert_registry_row(insert, row);
        ++inserted;
      } catch (const std::exception& e) {
        insert.tryReset();
        if (++insert_failures <= kInsertWarnings) {
          logger()->warn("Failed to insert item {}: {}", row.file_path, e.what());
        }
      }
      if (inserted % 10000 == 0) {
        progress(
            static_cast<std::uint32_t>(40 + (inserted * 30) / std::max<std::size_t>(row_count, 1)),
            fmt::format("Indexing... ({}/{})", inserted, row_count));
      }
    }
  }
  parsed.rows = {};  // the rows are in the table now; free their memory
  st.exec("commit insert", "COMMIT");
  st.synchronous_normal();
  logger()->info("Prepared statement bulk insert complete: {} items ({} errors) in {}", inserted,
                 insert_failures, elapsed_since(insert_start));

  progress(70, "Indexing time entries...");
  inserted += time_entry_pass(db, st, notes, progress, extras);

  swap_tables(db, st, progress);

  progress(99, "Indexing entities...");
  const std::int32_t entities = rebuild_entities(db, registry);
  index_period_close(db, notes, extras);
  checkpoint_wal(db);

  if (parsed.failures == 0) {
    progress(100, fmt::format("Indexed {} items + {} entities", inserted, entities));
  } else {
    progress(100, fmt::format("Indexed {} items + {} entities ({} files failed to parse)", inserted,
                              entities, parsed.failures));
  }
  logger()->info("Index build complete: {} total items + {} entities indexed", inserted, entities);
  return inserted;
}

}  // namespace tessaly::services::registry_index
