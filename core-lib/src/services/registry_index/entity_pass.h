// The entity pass of the full rebuild: every entity note of every identity
// (people, places, sources, eras, groups, narratives, questions, devices,
// events) read into the `entities` table, and the rows of notes that are gone
// from the vault removed.
#pragma once

#include <cstdint>
#include <filesystem>

namespace SQLite {
class Database;
}

namespace tessaly::services::registry_index {

// Reads the entity notes under `registry` (registry/<identity>/<type>/*.md,
// identity folders not starting with "." and not "_unmapped") into
// `entities` with INSERT OR REPLACE, then deletes the rows whose note file no
// longer exists. A note that cannot be read, has no front matter, whose YAML
// does not parse or whose slug is empty is skipped and keeps its old row; a
// failing insert is ignored. Returns how many notes an insert was run for.
// Never throws. The caller holds the connection's lock; the pass runs in one
// transaction of its own (or inside the caller's, when one is open).
std::int32_t rebuild_entities(SQLite::Database& db, const std::filesystem::path& registry);

}  // namespace tessaly::services::registry_index
