// The entity step of the engine's start-up (and of the HTTP server's
// background task): writes the entity notes of the vault's knowledge graph
// of entities and tells the registry index about each. This edition has no
// such graph, so the step reports that it skipped its work.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core-lib/src/services/entity_generator/entity_files.h"
#include "core/src/models/config/app_config.h"

namespace tessaly::services::entity_generator {

// What the step did. The start-up publishes people_created, people_updated,
// places_created, groups_created and events_created, and sums created and
// updated per kind in its summary line.
struct EntityCounts {
  std::uint64_t people_created = 0;
  std::uint64_t people_updated = 0;
  std::uint64_t places_created = 0;
  std::uint64_t places_updated = 0;
  std::uint64_t groups_created = 0;
  std::uint64_t groups_updated = 0;
  std::uint64_t other_created = 0;  // entities of the remaining types
  std::uint64_t other_updated = 0;
  std::uint64_t events_created = 0;
  bool stopped_early = false;  // the step ended before the whole graph was written
  bool operator==(const EntityCounts&) const = default;
};

// Where entity notes are announced: the registry index replaces the note's
// row of `entities` (the engine wires it to the index's entity-file write).
// Throws on failure.
class EntityIndex {
 public:
  virtual ~EntityIndex() = default;
  virtual void index_entity_file(const std::filesystem::path& note) = 0;
};

// The entity step for `config`'s vault, once the registry index is open. In
// this edition: logs "Entity generation skipped — <edition> has no knowledge
// graph" at debug level and returns zero counts; never fails, touches no file
// and tells the index nothing.
EntityCounts generate_entities(const models::config::AppConfig& config, EntityIndex& index);

// Writes one entity note of the active identity through the atomic writer
// and tells the index about it. Returns the refusal of entity_file_path
// (or "No active identity configured") without writing; throws
// tessaly::Error when the write or the index fails (the note stays written).
EntityPath write_entity_file(const models::config::AppConfig& config, std::string_view type,
                             std::string_view slug, std::string_view text, EntityIndex& index);

}  // namespace tessaly::services::entity_generator
