#include "core-lib/src/services/registry_index/incremental_update.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <chrono>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "core-lib/src/paths/walks.h"
#include "core-lib/src/runtime/parallel_pool.h"
#include "core-lib/src/services/registry_index/file_times.h"
#include "core-lib/src/services/registry_index/item_writes.h"
#include "core-lib/src/services/registry_index/note_paths.h"
#include "core/src/error.h"
#include "core/src/log.h"
#include "core/src/serial/rfc3339.h"
#include "core/src/text/utf8.h"

namespace tessaly::services::registry_index {
namespace {

namespace fs = std::filesystem;

auto logger() {
  return log::get("tessaly::services::registry_index");
}

constexpr std::int32_t kReindexWarnings = 5;

std::string mtime_text(std::int64_t secs) {
  // Years past 9999 have no RFC 3339 form.
  constexpr std::int64_t kYear10000 = 253402300800;
  if (secs < 0 || secs >= kYear10000) return "unknown";
  return serial::format_rfc3339_utc(std::chrono::sys_seconds(std::chrono::seconds(secs)));
}

void log_newest_indexed_time(SQLite::Database& db) {
  std::int64_t value = 0;
  try {
    SQLite::Statement newest(
        db,
        "SELECT COALESCE(MAX(file_mtime), 0) FROM registry_items WHERE item_type != 'time_entry'");
    if (newest.executeStep()) value = newest.getColumn(0).getInt64();
  } catch (const std::exception&) {
    value = 0;
  }
  logger()->debug("Incremental update: max indexed file_mtime = {} ({})", value, mtime_text(value));
}

std::unordered_map<std::string, std::int64_t> indexed_times(SQLite::Database& db) {
  // Finding the newest time reads the whole table, and it is only logged.
  if (logger()->should_log(spdlog::level::debug)) log_newest_indexed_time(db);
  std::unordered_map<std::string, std::int64_t> out;
  SQLite::Statement rows(
      db, "SELECT file_path, file_mtime FROM registry_items WHERE item_type != 'time_entry'");
  while (rows.executeStep()) {
    const auto path = rows.getColumn(0);
    const auto mtime = rows.getColumn(1);
    if (!path.isText()) continue;
    std::int64_t value = 0;
    if (mtime.isInteger()) {
      value = mtime.getInt64();
    } else if (!mtime.isNull()) {
      continue;
    }
    out.emplace(path.getString(), value);
  }
  return out;
}

void report(const ProgressSink& progress, std::uint32_t percent, std::string_view message) {
  if (progress) progress(percent, message);
}

}  // namespace

std::uint64_t incremental_update(Connection& conn, const fs::path& registry,
                                 const ProgressSink& progress) {
  std::unordered_map<std::string, std::int64_t> indexed;
  {
    std::lock_guard lock(conn.mutex);
    indexed = indexed_times(conn.db);
  }

  // The walk runs without the lock: other registry operations go on.
  report(progress, 10, "Scanning for new files...");
  // Listing the folders and reading file times run on the shared pool: on
  // a large vault the walk costs more than re-indexing.
  auto& pool = runtime::shared_parallel_pool();
  // One walk finds the photo, voice and media folders (in that order).
  std::vector<fs::path> folders;
  {
    auto kinds = paths::kind_dirs(registry);
    for (auto* kind : {&kinds.photos, &kinds.voice, &kinds.media}) {
      folders.insert(folders.end(), kind->begin(), kind->end());
    }
  }
  auto listings = pool.map(folders, [](const fs::path& folder) {
    std::vector<fs::path> skipped;
    auto files = paths::list_reachable_files(folder, skipped);
    log_unlisted_folders(skipped);
    return files;
  });
  std::vector<fs::path> files;
  for (auto& listing : listings) {
    files.insert(files.end(), std::make_move_iterator(listing.begin()),
                 std::make_move_iterator(listing.end()));
  }
  listings = {};
  const auto is_changed = pool.map(files, [&indexed](const fs::path& file) {
    const std::int64_t mtime = file_mtime_seconds(file).value_or(0);
    // Keyed as the rows are: a name that is not UTF-8 is stored lossily.
    auto it = indexed.find(text::lossy_utf8(file.string()));
    return it == indexed.end() || it->second != mtime;
  });
  std::vector<fs::path> changed;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (is_changed[i]) changed.push_back(std::move(files[i]));
  }
  logger()->debug("Incremental update: found {} files new or changed since they were indexed",
                  changed.size());
  if (changed.empty()) {
    report(progress, 100, "Index is up to date");
    return 0;
  }

  const std::size_t total = changed.size();
  report(progress, 30, fmt::format("Re-indexing {} changed files...", total));
  // The notes are read on the shared pool before the lock is taken: only
  // the writes need the connection, and reading is half the work.
  struct Parsed {
    std::optional<RegistryRow> row;
    std::string error;
  };
  auto parsed = pool.map(changed, [](const fs::path& file) {
    Parsed out;
    try {
      out.row.emplace(registry_row_from_note(file));
    } catch (const std::exception& e) {
      out.error = e.what();
    }
    return out;
  });
  std::lock_guard lock(conn.mutex);
  std::uint64_t reindexed = 0;
  std::int32_t failures = 0;
  {
    // One transaction for the batch: a thousand notes commit once instead
    // of a thousand times. Each note's writes sit in a savepoint of their
    // own, so a note that fails half-way leaves nothing of its attempt.
    SQLite::Transaction txn(conn.db);
    RowWriter writer(conn.db, ItemTable::Items);  // statements prepared once for the batch
    for (std::size_t i = 1; i <= total; ++i) {
      const fs::path& file = changed[i - 1];
      try {
        const Parsed& note = parsed[i - 1];
        if (!note.row) throw Error(note.error);
        conn.db.exec("SAVEPOINT note");
        try {
          writer.write(*note.row);
        } catch (...) {
          conn.db.exec("ROLLBACK TO note");
          conn.db.exec("RELEASE note");
          throw;
        }
        conn.db.exec("RELEASE note");
        ++reindexed;
      } catch (const std::exception& e) {
        if (++failures <= kReindexWarnings) {
          logger()->warn("Failed to re-index {}: {}", file.string(), e.what());
        }
      }
      if (i % 100 == 0 || i == total) {
        report(progress, static_cast<std::uint32_t>(30 + (i * 65) / total),
               fmt::format("Re-indexing... ({}/{})", i, total));
      }
    }
    txn.commit();
  }
  checkpoint_wal(conn.db);
  report(progress, 100, fmt::format("Incremental update: {} files re-indexed", reindexed));
  logger()->info("Incremental update: re-indexed {} files ({} errors)", reindexed, failures);
  return reindexed;
}

}  // namespace tessaly::services::registry_index
