// The start-up step that renames a vault's legacy configuration folder to
// this edition's name, logging what happened. Call it with an existing vault
// folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace tessaly::services::legacy_config_folder {

// The new configuration folder when the legacy one was moved; none when
// nothing moved (no legacy folder, or both exist: logged as a warning on
// every start). Throws tessaly::Error when the rename fails; the caller logs
// it and keeps using the legacy name.
std::optional<std::filesystem::path> migrate_vault_config_dir(
    const std::filesystem::path& vault_root);

// The same for a given edition's dot-folder name.
std::optional<std::filesystem::path> migrate_vault_config_dir(
    const std::filesystem::path& vault_root, std::string_view dot_folder);

}  // namespace tessaly::services::legacy_config_folder
