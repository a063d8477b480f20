// Entity notes (people, places, groups, devices, sources, eras, events and
// question cards) in the index: one `entities` row per note, and the
// watcher's pass over changed entity and bookkeeping files.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "core-lib/src/services/registry_index/registry_index.h"

namespace tessaly::services::registry_index {

// Reads the entity note at `path` and writes its row (INSERT OR REPLACE,
// which also removes another note's row of the same identity and slug). A
// note without a usable slug is passed over. The owning identity is the
// first folder of the path below the index's registry folder. The file is
// read before the connection is locked. Throws tessaly::Error ("Failed to
// read entity file: ", "No frontmatter found in markdown", "Failed to parse
// YAML frontmatter in ") or the SQLite error.
void index_entity_file(RegistryIndex& index, const std::filesystem::path& path);

// Indexes one period-close document (a run or a material); supplied by the
// bookkeeping indexing.
using PeriodCloseIndexer = std::function<void(RegistryIndex&, const std::filesystem::path&)>;

struct WatchedChanges {
  bool bookkeeping_changed = false;
  bool questions_changed = false;
  bool operator==(const WatchedChanges&) const = default;
};

// The questions and bookkeeping watcher's index step: paths inside
// `bookkeeping_folder` are period-close documents (indexed with
// `index_document`, or their rows deleted when removed), every other path is
// an entity note. A failure is logged and the batch goes on; a flag is set
// even when its operation failed. Never throws.
WatchedChanges apply_watched_changes(const std::vector<std::filesystem::path>& changed,
                                     const std::vector<std::filesystem::path>& removed,
                                     const std::optional<std::filesystem::path>& bookkeeping_folder,
                                     RegistryIndex& index,
                                     const PeriodCloseIndexer& index_document);

}  // namespace tessaly::services::registry_index
