// Entity notes (people, places, groups, devices, sources, eras, events and
// question cards) in the index: one `entities` row per note, and the
// watcher's pass over changed entity and bookkeeping files.
#pragma once

#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core-lib/src/services/registry_index/registry_index.h"

namespace tessaly::services::registry_index {

// The values an entity note gives its row (the path, file time and identity
// come from where the note lies).
struct EntityRow {
  std::string entity_type;
  std::string name;  // a question's own text when it has one
  std::string slug;
  std::optional<std::string> date_start;  // the pair of date fields of the type
  std::optional<std::string> date_end;
  std::optional<std::string> confidence;
  std::optional<std::string> related_people;  // a group's text members, joined with ","
  std::int64_t asset_count = 0;
  std::optional<std::string> status;  // questions only; "open" when unset
  bool is_me = false;                 // people only
  std::optional<std::string> best_photo_uuid;
  bool operator==(const EntityRow&) const = default;
};

// The row of the entity note at `path`; none when it has no usable slug.
// `missing_type` stands for an entity_type that is absent or not text.
// Throws tessaly::Error ("Failed to read entity file: ", "No frontmatter
// found in markdown", "Failed to parse YAML frontmatter in ").
std::optional<EntityRow> read_entity_row(const std::filesystem::path& path,
                                         std::string_view missing_type);

// INSERT OR REPLACE of one entities row, with ?1 to ?14 as bind_entity_row
// binds them; prepared once by bulk writers.
extern const char* const kInsertEntitySql;
void bind_entity_row(SQLite::Statement& insert, const std::filesystem::path& path,
                     const EntityRow& row, const std::optional<std::string>& identity_id);

// Reads the entity note at `path` and writes its row (INSERT OR REPLACE,
// which also removes another note's row of the same identity and slug). A
// note without a usable slug is passed over. The owning identity is the
// first folder of the path below the index's registry folder. The file is
// read before the connection is locked. Throws tessaly::Error ("Failed to
// read entity file: ", "No frontmatter found in markdown", "Failed to parse
// YAML frontmatter in ") or the SQLite error.
void index_entity_file(RegistryIndex& index, const std::filesystem::path& path);

struct WatchedChanges {
  bool bookkeeping_changed = false;
  bool questions_changed = false;
  bool operator==(const WatchedChanges&) const = default;
};

// The questions and bookkeeping watcher's index step: paths inside
// `bookkeeping_folder` are period-close documents (indexed again, or their
// rows deleted when removed), every other path is an entity note. A failure
// is logged and the batch goes on; a flag is set even when its operation
// failed. Never throws.
WatchedChanges apply_watched_changes(const std::vector<std::filesystem::path>& changed,
                                     const std::vector<std::filesystem::path>& removed,
                                     const std::optional<std::filesystem::path>& bookkeeping_folder,
                                     RegistryIndex& index);

}  // namespace tessaly::services::registry_index
