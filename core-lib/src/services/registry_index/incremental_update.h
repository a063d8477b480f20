// The incremental update: an existing index caught up with the vault's asset
// notes without a rebuild. Every note under the photo, voice and media
// folders whose path is not indexed, or whose modification time differs from
// the stored one, is indexed again. Nothing is removed (a deleted note keeps
// its row until a full rebuild), and time entries, entities and period-close
// documents are left alone.
#pragma once

#include <cstdint>
#include <filesystem>

#include "core-lib/src/services/registry_index/progress.h"
#include "core-lib/src/services/registry_index/registry_index.h"

namespace tessaly::services::registry_index {

// Re-indexes the new and changed notes under `registry`; returns how many
// were re-indexed successfully. The connection's lock is held while the
// indexed paths are read and again while notes are re-indexed, not during
// the walk. `progress` may be empty. Throws only when the indexed paths
// cannot be read; a note that fails to re-index is counted and logged.
std::uint64_t incremental_update(Connection& conn, const std::filesystem::path& registry,
                                 const ProgressSink& progress);

}  // namespace tessaly::services::registry_index
