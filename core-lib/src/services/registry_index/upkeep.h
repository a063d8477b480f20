// Small upkeep of the index that the engine's start-up and the rebuild on
// request run: rows a crashed run left 'processing', question rows whose
// card is gone, and the row count.
#pragma once

#include <cstdint>

#include "core-lib/src/services/registry_index/registry_index.h"

namespace tessaly::services::registry_index {

// Puts every audio_status, visual_status and status 'processing' back to
// 'pending' (three statements, stopping at the first error) and returns how
// many rows changed; checkpoints the WAL when any did. Throws SQLite's error.
std::uint64_t reset_stale_processing(RegistryIndex& index);

// Deletes the question entity rows whose note file is gone from a folder
// that still exists; returns how many. A registry folder that cannot be
// listed removes nothing. Throws SQLite's error.
std::uint64_t prune_orphaned_questions(RegistryIndex& index);

// The number of rows of registry_items. Throws SQLite's error.
std::int64_t count_registry_items(RegistryIndex& index);

// True when registry_items has no rows or cannot be counted.
bool is_empty(RegistryIndex& index);

}  // namespace tessaly::services::registry_index
