// Small operations on vault files: a file's path relative to a folder as
// "/"-separated text, the registry rows of every voice memo note under a
// folder, and the lock keys of a rollup note's front matter.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/src/serial/yaml_value.h"

namespace tessaly::paths {

// `path` relative to `base`, components joined by "/"; "" when it is `base`
// itself. Components are compared whole, "/" and "\" alike, a drive letter
// ("C:") without regard to case. A path outside `base` is given whole, with
// "\" turned into "/". Never fails.
std::string vault_relative_path(const std::filesystem::path& base,
                                const std::filesystem::path& path);

// The registry index's row of one asset note, as far as these utilities
// build it.
struct RegistryRow {
  std::filesystem::path file_path;
  std::string item_type;  // "voice_memo", "video" or "photo"
};

// Builds the row of one note, or none when the note cannot be read or its
// front matter parsed.
using RowBuilder = std::function<std::optional<RegistryRow>(const std::filesystem::path& note)>;

// The rows of every note under each folder named "voice" under `root`,
// built by `build` several at a time on worker threads, in folder then
// listing order; notes that give no row and folders that cannot be listed
// are left out. Blocks until all are built; for blocking threads only.
std::vector<RegistryRow> voice_note_rows(const std::filesystem::path& root,
                                         const RowBuilder& build);

// The lock state of a rollup note: four keys matched exactly (letter case
// counts), every other top-level key kept in order with its value.
struct RollupLockFrontmatter {
  std::optional<std::string> type;
  std::optional<std::string> rollup_status;
  std::optional<std::string> lock;
  std::optional<std::string> lock_acquired_at;
  std::vector<std::pair<std::string, serial::YamlValue>> extra;
  bool operator==(const RollupLockFrontmatter&) const = default;
};

const serial::Schema<RollupLockFrontmatter>& serial_schema(const RollupLockFrontmatter*);

// Reads the YAML block of a rollup note. Throws serial errors.
RollupLockFrontmatter read_rollup_lock_frontmatter(std::string_view yaml);

}  // namespace tessaly::paths
