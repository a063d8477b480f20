#include "core-lib/src/services/registry_index/upkeep.h"

#include <SQLiteCpp/Statement.h>

#include <string>
#include <system_error>
#include <vector>

#include "core-lib/src/services/registry_index/elapsed.h"
#include "core-lib/src/services/registry_index/file_times.h"
#include "core-lib/src/services/registry_index/note_paths.h"
#include "core/src/clock.h"
#include "core/src/log.h"

namespace tessaly::services::registry_index {
namespace fs = std::filesystem;

namespace {

auto logger() {
  return log::get("tessaly::services::registry_index");
}

}  // namespace

std::uint64_t reset_stale_processing(RegistryIndex& index) {
  auto locked = index.lock();
  SQLite::Database& db = locked.db();
  const auto start = clock().steady_now();
  const auto audio = static_cast<std::uint64_t>(db.exec(
      "UPDATE registry_items SET audio_status = 'pending' WHERE audio_status = 'processing'"));
  const auto visual = static_cast<std::uint64_t>(db.exec(
      "UPDATE registry_items SET visual_status = 'pending' WHERE visual_status = 'processing'"));
  const auto status = static_cast<std::uint64_t>(
      db.exec("UPDATE registry_items SET status = 'pending' WHERE status = 'processing'"));
  const auto total = audio + visual + status;
  logger()->info("Reset stale processing entries: audio={}, visual={}, status={} (total={}) in {}",
                 audio, visual, status, total, format_elapsed(clock().steady_now() - start));
  if (total > 0) checkpoint_wal(db);
  return total;
}

std::uint64_t prune_orphaned_questions(RegistryIndex& index) {
  {
    std::error_code ec;
    fs::directory_iterator listing(index.registry_folder(), ec);
    if (ec) {
      logger()->warn("Skipping orphaned-question prune: registry not listable at {}",
                     index.registry_folder().string());
      return 0;
    }
  }
  auto locked = index.lock();
  SQLite::Database& db = locked.db();
  SQLite::Statement q(db, "SELECT file_path FROM entities WHERE entity_type = 'question'");
  std::vector<std::string> orphans;
  for (auto& path : read_text_rows(q)) {
    const fs::path p(path);
    std::error_code ec;
    // A missing folder may be a sync still in progress; only a file gone
    // from a folder that is there is an orphan.
    if (!p.has_parent_path() || !fs::is_directory(p.parent_path(), ec)) continue;
    if (!fs::exists(p, ec) && !names_entry_lossily(path)) orphans.push_back(std::move(path));
  }
  SQLite::Statement del(db, "DELETE FROM entities WHERE file_path = ?1");
  for (const auto& path : orphans) {
    del.bind(1, path);
    del.exec();
    del.reset();
    logger()->info("Pruned orphaned question entity: {}", path);
  }
  return orphans.size();
}

std::int64_t count_registry_items(RegistryIndex& index) {
  auto locked = index.lock();
  SQLite::Statement q(locked.db(), "SELECT COUNT(*) FROM registry_items");
  q.executeStep();
  return q.getColumn(0).getInt64();
}

bool is_empty(RegistryIndex& index) {
  try {
    return count_registry_items(index) == 0;
  } catch (const std::exception&) {
    return true;
  }
}

}  // namespace tessaly::services::registry_index
