#include "core-lib/src/services/registry_index/registry_index.h"

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <system_error>
#include <utility>
#include <vector>

#include "core-lib/src/paths/vault_cache.h"
#include "core-lib/src/services/registry_index/elapsed.h"
#include "core-lib/src/services/registry_index/registry_row.h"
#include "core-lib/src/services/registry_index/schema.h"
#include "core/src/clock.h"
#include "core/src/error.h"
#include "core/src/log.h"
#include "core/src/models/config/vault_folders.h"

namespace tessaly::services::registry_index {
namespace fs = std::filesystem;

namespace {

auto logger() {
  return log::get("tessaly::services::registry_index");
}

fs::path notes_folder_for(const fs::path& registry_folder) {
  const fs::path parent = registry_folder.parent_path();
  return parent.empty() ? registry_folder : parent / "Notes";
}

// registry_index.sqlite -> registry_index.sqlite<suffix>.
fs::path side_file(const fs::path& database_path, std::string_view suffix) {
  fs::path p = database_path;
  p += std::string(suffix);
  return p;
}

// Databases of the older storage format are deleted on sight, never read.
void remove_older_format(const fs::path& folder) {
  const fs::path old = folder / "registry_index.duckdb";
  std::error_code ec;
  if (!fs::exists(old, ec)) return;
  logger()->info("Removing old DuckDB index (migrated to SQLite): {}", old.string());
  fs::remove(old, ec);
  fs::remove(folder / "registry_index.duckdb.wal", ec);
}

}  // namespace

std::string_view table_name(ItemTable table) {
  switch (table) {
    case ItemTable::Items:
      return "registry_items";
    case ItemTable::ItemsNew:
      return "registry_items_new";
  }
  return "registry_items";
}

RegistryIndex::RegistryIndex(fs::path registry_folder, SQLite::Database db)
    : registry_folder_(std::move(registry_folder)),
      notes_folder_(notes_folder_for(registry_folder_)),
      conn_(std::make_shared<Connection>(std::move(db))) {}

bool RegistryIndex::claim_checkpoint(std::chrono::steady_clock::time_point now,
                                     std::chrono::seconds interval) {
  std::lock_guard lock(checkpoint_mutex_);
  if (last_checkpoint_ &&
      std::chrono::duration_cast<std::chrono::seconds>(now - *last_checkpoint_) < interval) {
    return false;
  }
  last_checkpoint_ = now;
  return true;
}

std::optional<std::chrono::steady_clock::time_point> RegistryIndex::last_checkpoint() const {
  std::lock_guard lock(checkpoint_mutex_);
  return last_checkpoint_;
}

IndexOptions index_options(const models::config::AppConfig& config) {
  IndexOptions ctx;
  if (const auto* id = models::config::default_identity(config)) ctx.owner_identity_id = id->id;
  return ctx;
}

fs::path registry_db_path(const Environment& env, const models::config::AppConfig& config) {
  return paths::vault_cache_dir(env, config) / std::string(kRegistryIndexFile);
}

namespace {

SQLite::Database open_file(const fs::path& database_path) {
  return SQLite::Database(database_path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE |
                                             SQLite::OPEN_URI | SQLite::OPEN_NOMUTEX);
}

// The first statements that read the file: a file that is not a database
// fails here. The busy timeout comes first so that switching the journal
// mode waits for another connection's lock instead of failing at once.
void apply_settings(SQLite::Database& db, int busy_timeout_ms) {
  db.setBusyTimeout(busy_timeout_ms);
  db.exec("PRAGMA journal_mode=WAL");
  db.exec("PRAGMA synchronous=NORMAL");
}

}  // namespace

SQLite::Database open_connection(const fs::path& database_path, int busy_timeout_ms) {
  SQLite::Database db = open_file(database_path);
  apply_settings(db, busy_timeout_ms);
  return db;
}

bool is_lock_error(const std::exception& e) {
  if (const auto* s = dynamic_cast<const SQLite::Exception*>(&e)) {
    const int primary = s->getErrorCode() & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
  }
  return false;
}

bool is_corruption_error(const std::exception& e) {
  if (const auto* s = dynamic_cast<const SQLite::Exception*>(&e)) {
    const int primary = s->getErrorCode() & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
  }
  return false;
}

void back_up_corrupt_index(const fs::path& database_path) {
  fs::path backup = database_path;
  backup.replace_extension(".sqlite.corrupt");
  std::error_code ec;
  if (fs::exists(database_path, ec)) {
    fs::rename(database_path, backup, ec);
    if (!ec) {
      logger()->info("Backed up corrupt index to {}", backup.string());
    } else {
      logger()->warn("Failed to back up corrupt index: {}. Removing instead.", ec.message());
      fs::remove(database_path, ec);
    }
  }
  fs::remove(side_file(database_path, "-wal"), ec);
  fs::remove(side_file(database_path, "-shm"), ec);
}

namespace {

// How often a step that met another connection's lock is tried in all. Each
// try already waits out the busy timeout, so a few tries span a long write
// of another process (the shell's reads, a command-line rebuild) without
// taking a held file for a damaged one.
constexpr int kLockAttempts = 3;

template <class F>
void retry_while_locked(F step) {
  for (int attempt = 1;; ++attempt) {
    try {
      step();
      return;
    } catch (const std::exception& e) {
      if (!is_lock_error(e) || attempt == kLockAttempts) throw;
      logger()->warn("Registry index is busy ({}); trying again ({}/{})", e.what(), attempt + 1,
                     kLockAttempts);
    }
  }
}

// The settings and the schema step on a handle just opened. Lock errors are
// retried and then thrown as they are; any other error means the file
// cannot serve as the index.
void prepare(RegistryIndex& index, const IndexOptions& options) {
  retry_while_locked([&] { apply_settings(index.lock().db(), options.busy_timeout_ms); });
  retry_while_locked([&] { ensure_schema(index, options); });
}

}  // namespace

std::shared_ptr<RegistryIndex> open_index_at(const fs::path& registry_folder,
                                             const fs::path& database_path,
                                             const IndexOptions& options) {
  if (database_path.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(database_path.parent_path(), ec);
    if (ec) {
      throw Error("Failed to create the registry index folder " +
                  database_path.parent_path().string() + ": " + ec.message());
    }
    remove_older_format(database_path.parent_path());
  }

  // Opening fails only when the file cannot be opened at all (a folder of
  // that name, no permission), never for its content or a lock.
  std::optional<SQLite::Database> db;
  try {
    db.emplace(open_file(database_path));
  } catch (const std::exception& e) {
    logger()->error(
        "Failed to open SQLite registry index: {}. Backing up corrupt file and recreating.",
        e.what());
    back_up_corrupt_index(database_path);
    db.emplace(with_context("Failed to open SQLite registry index even after recreating",
                            [&] { return open_file(database_path); }));
  }
  auto index = std::make_shared<RegistryIndex>(registry_folder, std::move(*db));
  index->owner_identity_id = options.owner_identity_id;
  try {
    prepare(*index, options);
    return index;
  } catch (const std::exception& e) {
    // Another process holding the file is no damage: moving the file aside
    // would throw away a sound index (and pull it from under that process).
    if (is_lock_error(e)) throw;
    // Anything else (not a database, a damaged page, a schema that cannot
    // be brought up to date) makes the file useless; the index is derived
    // from the vault, so a fresh one rebuilt from the notes loses nothing.
    logger()->error("Schema initialization failed: {}. Backing up corrupt file and recreating.",
                    e.what());
  }
  index.reset();  // closes the connection, so the file can be moved
  back_up_corrupt_index(database_path);
  auto fresh = with_context("Failed to open SQLite registry index after schema recovery", [&] {
    return std::make_shared<RegistryIndex>(registry_folder, open_file(database_path));
  });
  fresh->owner_identity_id = options.owner_identity_id;
  prepare(*fresh, options);
  fresh->needs_rebuild = true;
  return fresh;
}

std::shared_ptr<RegistryIndex> open_registry_index(const fs::path& registry_folder,
                                                   const Environment& env,
                                                   const models::config::AppConfig& config) {
  return open_index_at(registry_folder, registry_db_path(env, config), index_options(config));
}

bool needs_full_rebuild(RegistryIndex& index) {
  if (index.needs_rebuild.load()) return true;
  try {
    auto locked = index.lock();
    SQLite::Statement q(locked.db(),
                        "SELECT value FROM index_metadata WHERE key = 'schema_version'");
    if (!q.executeStep()) return true;
    const auto v = q.getColumn(0);
    return !(v.isText() && v.getString() == kSchemaVersion);
  } catch (const std::exception&) {
    return true;
  }
}

void checkpoint_wal(SQLite::Database& db) {
  const auto start = clock().steady_now();
  try {
    db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    logger()->info("SQLite WAL checkpoint complete in {}",
                   format_elapsed(clock().steady_now() - start));
  } catch (const std::exception& e) {
    logger()->warn("SQLite WAL checkpoint failed (non-fatal): {}", e.what());
  }
}

void checkpoint_wal_if_due(RegistryIndex& index, SQLite::Database& db) {
  if (index.claim_checkpoint(clock().steady_now(), std::chrono::seconds(30))) checkpoint_wal(db);
}

}  // namespace tessaly::services::registry_index
