// The vault's folders and the small questions many parts ask of a loaded
// configuration. Pure: no input or output, no failure.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/src/models/config/app_config.h"

namespace tessaly::models::config {

std::filesystem::path notes_path(const AppConfig& c);
std::filesystem::path registry_path(const AppConfig& c);

bool needs_v3_migration(const AppConfig& c);
bool needs_v4_migration(const AppConfig& c);
bool is_migration_completed(const AppConfig& c, std::string_view id);

// The identities returned point into `c`.
const Identity* active_identity(const AppConfig& c);
const Identity* default_identity(const AppConfig& c);

// The stored permission mode for unattended rounds, or "auto" when unset or blank.
std::string effective_dreamer_permission_mode(const AppConfig& c);

// Folders of sources inside the registry folder. Their components come from
// outside (tools, agents), so a component that is empty, "." or "..", holds a
// separator or is absolute gives none: nothing is ever created outside the
// registry folder.
std::optional<std::filesystem::path> cloud_source_dir(const AppConfig& c, const CloudSource& s);
std::optional<std::filesystem::path> device_partition_dir(const AppConfig& c, const DeviceSource& d,
                                                          const Partition& p);

// Whether `name` can stand as one folder name.
bool is_safe_path_component(std::string_view name);

}  // namespace tessaly::models::config
