// The registry index: one SQLite database per vault that mirrors every asset
// note, time entry, breadcrumb, entity note and period-close document, so the
// engine can query the vault without reading its files. It is a derived
// cache: everything in it can be rebuilt from the vault.
//
// A RegistryIndex is the engine's handle of that database: one read-write
// connection behind one mutex, two flags and the time of the last WAL
// checkpoint. Holders share it by std::shared_ptr. Every operation locks the
// connection for its whole run (`lock()`); helpers that take a
// `SQLite::Database&` expect the caller to hold that lock. Lock order: the
// connection first, then the last-checkpoint lock, never the reverse.
//
// Errors: the index's operations throw SQLite::Exception (SQLite's own text
// and code, no added context) or tessaly::Error for file errors; callers add
// their words. `is_lock_error` tells a busy or locked database apart from a
// damaged one.
#pragma once

#include <SQLiteCpp/Database.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/src/environment.h"
#include "core/src/models/config/app_config.h"

namespace tessaly::services::registry_index {

// The schema this code writes; any other stored value flags a full rebuild.
inline constexpr std::string_view kSchemaVersion = "20";
// The database's file name inside the vault's cache folder.
inline constexpr std::string_view kRegistryIndexFile = "registry_index.sqlite";
// How long a statement waits for another connection's lock before it fails
// with SQLITE_BUSY. Every connection the engine opens on the index has it.
inline constexpr int kBusyTimeoutMs = 5000;

// The two item tables a note's row can be written to. Table names in SQL
// text come only from here, never from outside text.
enum class ItemTable { Items, ItemsNew };
// "registry_items" or "registry_items_new".
std::string_view table_name(ItemTable table);

// One connection and the lock that guards it.
struct Connection {
  explicit Connection(SQLite::Database d) : db(std::move(d)) {}
  std::mutex mutex;
  SQLite::Database db;  // guarded by mutex
};

class RegistryIndex {
 public:
  // A handle on an open connection (settings already applied, schema not yet
  // checked); open_index_at is the usual way to make one.
  RegistryIndex(std::filesystem::path registry_folder, SQLite::Database db);

  // The vault's registry folder the handle was opened for.
  const std::filesystem::path& registry_folder() const { return registry_folder_; }
  // "Notes" beside the registry folder (the registry folder itself when it
  // has no parent), fixed at open.
  const std::filesystem::path& notes_folder() const { return notes_folder_; }

  // The connection, locked while the guard lives. Not re-entrant: a helper
  // called under the lock takes the `SQLite::Database&` instead.
  class Locked {
   public:
    explicit Locked(Connection& c) : lock_(c.mutex), db_(&c.db) {}
    SQLite::Database& db() const { return *db_; }

   private:
    std::unique_lock<std::mutex> lock_;
    SQLite::Database* db_;
  };
  Locked lock() const { return Locked(*conn_); }

  // The shared connection itself, for holders that outlive a call.
  const std::shared_ptr<Connection>& connection() const { return conn_; }

  // Set by ensure_schema when the stored schema version is missing or
  // differs; cleared after a successful full rebuild.
  std::atomic<bool> needs_rebuild{false};
  // True while one full rebuild runs; claimed by compare-and-exchange.
  std::atomic<bool> rebuild_in_progress{false};
  // The default identity's id, which time entries and breadcrumbs carry
  // (IndexOptions::owner_identity_id). Set by open_index_at before the
  // handle is shared; read-only afterwards.
  std::optional<std::string> owner_identity_id;

  // Records `now` as the last checkpoint and answers true unless a
  // checkpoint was recorded fewer than `interval` (whole seconds) before it.
  // Call with the connection lock held.
  bool claim_checkpoint(std::chrono::steady_clock::time_point now, std::chrono::seconds interval);
  std::optional<std::chrono::steady_clock::time_point> last_checkpoint() const;

 private:
  std::filesystem::path registry_folder_;
  std::filesystem::path notes_folder_;
  std::shared_ptr<Connection> conn_;
  mutable std::mutex checkpoint_mutex_;
  std::optional<std::chrono::steady_clock::time_point>
      last_checkpoint_;  // guarded by checkpoint_mutex_
};

// What opening the index takes from the configuration.
struct IndexOptions {
  // The default identity's id (models::config::default_identity): owner of
  // time entries and breadcrumbs that name none. None skips that stamping.
  std::optional<std::string> owner_identity_id;
  // How long statements wait for another connection's lock. Tests shorten it.
  int busy_timeout_ms = kBusyTimeoutMs;
};
IndexOptions index_options(const models::config::AppConfig& config);

// <vault cache folder>/registry_index.sqlite. Never fails.
std::filesystem::path registry_db_path(const Environment& env,
                                       const models::config::AppConfig& config);

// Opens a connection on `database_path` read-write (created when missing,
// URI names allowed, no SQLite mutex of its own) with the engine's settings:
// journal mode WAL, the busy timeout, synchronous NORMAL. Throws
// SQLite::Exception.
SQLite::Database open_connection(const std::filesystem::path& database_path,
                                 int busy_timeout_ms = kBusyTimeoutMs);

// Creates the database's folder, deletes databases of the older storage
// format, opens the connection, applies the settings, runs ensure_schema
// and returns the handle (no checkpoint yet; needs_rebuild as the schema
// step set it). The index is derived data, so a file that cannot serve is
// replaced, never mended: one that cannot be opened at all, is not a
// database, is damaged or whose schema cannot be brought up to date is
// moved aside (back_up_corrupt_index) and a fresh database made, flagged
// for a full rebuild. A step that meets another connection's lock (busy,
// locked) is tried a few times, each waiting the busy timeout, and then
// thrown as it is: a held file is never taken for a damaged one. Throws
// tessaly::Error with context or SQLite::Exception.
std::shared_ptr<RegistryIndex> open_index_at(const std::filesystem::path& registry_folder,
                                             const std::filesystem::path& database_path,
                                             const IndexOptions& options = {});

// Moves a damaged database aside: renames it to registry_index.sqlite.corrupt
// (replacing an older backup; deleted instead when the rename fails) and
// deletes its -wal and -shm files. Only logs what it did.
void back_up_corrupt_index(const std::filesystem::path& database_path);

// open_index_at for the vault's own database file (registry_db_path) and the
// configuration's default identity.
std::shared_ptr<RegistryIndex> open_registry_index(const std::filesystem::path& registry_folder,
                                                   const Environment& env,
                                                   const models::config::AppConfig& config);

// Creates every missing table, column and index, runs the schema's data
// fixes and migrations and checks the stored schema version (setting
// needs_rebuild); holds the connection lock throughout. Safe to run on every
// open: on a current file it only issues cheap statements. Throws the
// failing statement's SQLite::Exception.
void ensure_schema(RegistryIndex& index, const IndexOptions& options = {});

// True when needs_rebuild is set, or the stored schema version is not
// exactly kSchemaVersion, or it cannot be read.
bool needs_full_rebuild(RegistryIndex& index);

// Whether `e` says another connection holds the database (SQLITE_BUSY or
// SQLITE_LOCKED, any extended form). Such a failure is never damage.
bool is_lock_error(const std::exception& e);

// Whether `e` says the database file is damaged or is no database
// (SQLITE_CORRUPT, SQLITE_NOTADB, any extended form).
bool is_corruption_error(const std::exception& e);

// "PRAGMA wal_checkpoint(TRUNCATE)" on `db`, whose lock the caller holds;
// logs the time it took, or a warning when it failed. Never throws.
void checkpoint_wal(SQLite::Database& db);

// checkpoint_wal at most once per 30 seconds of the process clock: records
// the instant first, so a failed checkpoint is not retried sooner. Call with
// the connection lock held (`db` is the index's connection).
void checkpoint_wal_if_due(RegistryIndex& index, SQLite::Database& db);

}  // namespace tessaly::services::registry_index
