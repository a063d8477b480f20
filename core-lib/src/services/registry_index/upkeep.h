// Tidying what an earlier run left in the index, and the counts the start-up
// index step decides on. Each call locks the index's connection for its
// database work; SQLite errors are thrown unchanged.
#pragma once

#include <cstdint>

#include "core-lib/src/services/registry_index/registry_index.h"

namespace tessaly::services::registry_index {

// Sets audio_status, visual_status and status that an interrupted run left
// "processing" back to "pending", one statement each in that order; logs the
// three counts and checkpoints the WAL when any row changed. Returns the sum
// (a row counts once per column changed).
std::uint64_t reset_stale_processing(RegistryIndex& index);

// Deletes the entity rows of question cards whose note is gone while its
// folder is still there (a missing folder may be a sync in progress). 0,
// with a warning, when the registry folder cannot be listed.
std::uint64_t prune_orphaned_questions(RegistryIndex& index);

// The number of rows of registry_items.
std::int64_t count_registry_items(RegistryIndex& index);

// True when registry_items has no rows, or when they cannot be counted (the
// start-up step then rebuilds).
bool is_empty(RegistryIndex& index);

}  // namespace tessaly::services::registry_index
