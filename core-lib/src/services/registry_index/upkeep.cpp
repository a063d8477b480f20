#include "core-lib/src/services/registry_index/upkeep.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core-lib/src/services/registry_index/elapsed.h"
#include "core/src/log.h"

namespace tessaly::services::registry_index {
namespace {

namespace fs = std::filesystem;

auto logger() {
  return log::get("tessaly::services::registry_index");
}

}  // namespace

std::uint64_t reset_stale_processing(RegistryIndex& index) {
  auto locked = index.lock();
  SQLite::Database& db = locked.db();
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t counts[3] = {};
  const char* columns[3] = {"audio_status", "visual_status", "status"};
  for (int i = 0; i < 3; ++i) {
    // Column names come from the fixed list above, never from outside.
    counts[i] =
        static_cast<std::uint64_t>(db.exec(std::string("UPDATE registry_items SET ") + columns[i] +
                                           " = 'pending' WHERE " + columns[i] + " = 'processing'"));
  }
  const std::uint64_t total = counts[0] + counts[1] + counts[2];
  logger()->info("Reset stale processing entries: audio={}, visual={}, status={} (total={}) in {}",
                 counts[0], counts[1], counts[2], total,
                 format_elapsed(std::chrono::steady_clock::now() - start));
  if (total > 0) checkpoint_wal(db);
  return total;
}

std::uint64_t prune_orphaned_questions(RegistryIndex& index) {
  const fs::path& registry = index.registry_folder();
  {
    std::error_code ec;
    fs::directory_iterator probe(registry, ec);
    if (ec) {
      logger()->info("Skipping orphaned-question prune: registry not listable at {}",
                     registry.string());
      return 0;
    }
  }
  auto locked = index.lock();
  SQLite::Database& db = locked.db();
  std::vector<std::string> orphaned;
  {
    SQLite::Statement q(db, "SELECT file_path FROM entities WHERE entity_type = 'question'");
    while (q.executeStep()) {
      if (!q.getColumn(0).isText()) continue;
      std::string path = q.getColumn(0).getString();
      std::error_code ec;
      const fs::path p(path);
      // A card whose folder is missing may sit on a drive that is away; only
      // a card missing from a folder that is there is gone.
      if (!fs::is_directory(p.parent_path(), ec)) continue;
      if (fs::symlink_status(p, ec).type() == fs::file_type::not_found)
        orphaned.push_back(std::move(path));
    }
  }
  std::uint64_t removed = 0;
  SQLite::Statement del(db, "DELETE FROM entities WHERE file_path = ?1");
  for (const auto& path : orphaned) {
    del.bind(1, path);
    del.exec();
    del.reset();
    logger()->info("Pruned orphaned question entity: {}", path);
    ++removed;
  }
  return removed;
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
