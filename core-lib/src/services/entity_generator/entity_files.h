// Entity notes: the vault's notes about people, places, groups, devices,
// sources, events, eras and narratives, one folder per type under the active
// identity's folder of the registry folder, one "<slug>.md" each. The
// registry index keeps a row per note in its `entities` table.
//
// Types and slugs come from routes and tools, so a note's path is built only
// from a known type and a slug that cannot leave the type's folder.
// Stateless; file work blocks (run it on the blocking pool); any thread.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "core-lib/src/services/config_service/config_service.h"
#include "core/src/models/config/app_config.h"

namespace tessaly::services::entity_generator {

inline constexpr std::array<std::string_view, 8> kEntityTypes = {
    "people", "places", "groups", "devices", "sources", "events", "eras", "narratives"};

// A path, or the sentence that refuses it (for the HTTP reply).
using EntityPath = std::variant<std::filesystem::path, std::string>;

// `<registry>/<identity>/<type>/<slug>.md`, checked in this order:
// - the type must be one of kEntityTypes exactly ("Invalid entity type '{}'.
//   Must be one of: [\"people\", ...]");
// - the slug may not hold "..", "/", "\" or NUL ("Invalid slug"); an empty
//   slug names ".md";
// - the identity must be one folder name ("Invalid active identity id '{}'").
EntityPath entity_file_path(const std::filesystem::path& registry, std::string_view identity,
                            std::string_view type, std::string_view slug);

// The path of the existing note of one entity, for the routes that edit
// entity notes. After the type and slug checks (made before any
// configuration is read) it loads the configuration (its error's message
// is the answer), needs an active identity ("No active identity
// configured") and an existing file ("Entity file not found: {type}/{slug}.md").
// Logs and writes nothing.
EntityPath resolve_entity_file(std::string_view type, std::string_view slug,
                               config_service::ConfigStore& config);
EntityPath resolve_entity_file(std::string_view type, std::string_view slug,
                               const models::config::AppConfig& config);

}  // namespace tessaly::services::entity_generator
