#include "core-lib/src/services/registry_index/entity_pass.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "core-lib/src/services/registry_index/entity_rows.h"
#include "core-lib/src/services/registry_index/file_times.h"
#include "core-lib/src/services/registry_index/registry_row.h"
#include "core/src/log.h"

namespace tessaly::services::registry_index {
namespace {

namespace fs = std::filesystem;

auto logger() {
  return log::get("tessaly::services::registry_index");
}

constexpr std::array<std::string_view, 9> kTypeFolders = {"people",    "places",  "sources",
                                                          "eras",      "groups",  "narratives",
                                                          "questions", "devices", "events"};

bool is_identity_folder(const fs::directory_entry& entry) {
  std::error_code ec;
  if (!entry.is_directory(ec)) return false;
  const std::string name = entry.path().filename().string();
  return !name.empty() && name.front() != '.' && name != "_unmapped";
}

// Deletes the rows whose note file is gone. Rows of notes that exist but no
// longer read keep their last good values: a note being edited must not
// vanish from look-ups.
void prune_missing(SQLite::Database& db) {
  std::vector<std::string> gone;
  SQLite::Statement paths(db, "SELECT file_path FROM entities");
  while (paths.executeStep()) {
    if (paths.getColumn(0).isNull()) continue;
    std::string path = paths.getColumn(0).getString();
    std::error_code ec;
    const auto st = fs::symlink_status(path, ec);
    if (st.type() == fs::file_type::not_found && !names_entry_lossily(path)) {
      gone.push_back(std::move(path));
    }
  }
  if (gone.empty()) return;
  SQLite::Statement del(db, "DELETE FROM entities WHERE file_path = ?1");
  for (const auto& path : gone) {
    del.bind(1, path);
    del.exec();
    del.reset();
  }
  logger()->info("Removed {} entity rows whose notes are gone", gone.size());
}

}  // namespace

std::int32_t rebuild_entities(SQLite::Database& db, const fs::path& registry) {
  std::vector<fs::directory_entry> identities;
  {
    std::error_code ec;
    fs::directory_iterator it(registry, ec);
    // A registry that cannot be listed tells nothing about which notes are
    // gone, so nothing is pruned either.
    if (ec) return 0;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) return 0;
      identities.push_back(*it);
    }
  }
  std::optional<SQLite::Transaction> txn;
  try {
    if (sqlite3_get_autocommit(db.getHandle())) txn.emplace(db);
  } catch (const std::exception& e) {
    logger()->warn("Entity pass: could not begin a transaction: {}", e.what());
  }
  std::int32_t count = 0;
  try {
    SQLite::Statement insert(db, kInsertEntitySql);
    for (const auto& identity : identities) {
      if (!is_identity_folder(identity)) continue;
      const std::string identity_id = identity.path().filename().string();
      for (std::string_view type : kTypeFolders) {
        const fs::path folder = identity.path() / type;
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) continue;
        fs::directory_iterator it(folder, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
          const fs::path& file = it->path();
          if (file.extension() != ".md") continue;
          std::optional<EntityRow> row;
          try {
            check_readable_note(file);  // a pipe under a note's name would never end
            row = read_entity_row(file, "");
          } catch (const std::exception&) {
            // A note that does not read keeps its last row.
          }
          if (!row) continue;
          try {
            bind_entity_row(insert, file, *row, identity_id);
            insert.exec();
          } catch (const std::exception&) {
            // One bad row never stops the pass.
          }
          insert.reset();
          insert.clearBindings();
          ++count;
        }
      }
    }
    prune_missing(db);
    if (txn) txn->commit();
  } catch (const std::exception& e) {
    logger()->warn("Entity pass failed: {}", e.what());
  }
  if (count > 0) logger()->info("Indexed {} entity files during rebuild", count);
  return count;
}

}  // namespace tessaly::services::registry_index
