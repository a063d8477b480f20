// Small operations on vault files: a file's path relative to a folder as
// "/"-separated text, what is built from every voice memo note under a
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

// Every note under each folder named "voice" under `root`, in folder then
// listing order; folders that cannot be listed are left out.
std::vector<std::filesystem::path> voice_note_files(const std::filesystem::path& root);

// Runs `work(i)` for every i below `count`, several at a time on worker
// threads; an exception from one call is dropped and the others go on.
// Blocks until all are done.
void for_each_note_in_parallel(std::size_t count, const std::function<void(std::size_t)>& work);

// What `build` makes of every note under the voice folders under `root`
// (the registry index's rows or items), built several at a time on worker
// threads, in folder then listing order; notes that give nothing or throw
// are left out. Blocks until all are built; for blocking threads only.
template <class Row>
std::vector<Row> voice_note_rows(
    const std::filesystem::path& root,
    const std::function<std::optional<Row>(const std::filesystem::path& note)>& build) {
  const auto notes = voice_note_files(root);
  std::vector<std::optional<Row>> rows(notes.size());
  for_each_note_in_parallel(notes.size(), [&](std::size_t i) { rows[i] = build(notes[i]); });
  std::vector<Row> out;
  for (auto& row : rows) {
    if (row) out.push_back(std::move(*row));
  }
  return out;
}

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
