// The vault's edition dot-folder (".tallowin"): it holds the vault's
// config.json and the engine's small state files for the vault. A vault first
// set up by another edition keeps its folder.
#pragma once

#include <filesystem>

#include "core/src/edition.h"

namespace tessaly::paths {

// The running edition's folder when it is a directory, else the first
// directory among the other editions' folders in edition order, else the
// running edition's folder (not yet there). Never creates anything; looks at
// the disk on every call.
std::filesystem::path app_folder(const std::filesystem::path& vault);

// The edition whose folder app_folder picks.
const edition::Edition& app_folder_edition(const std::filesystem::path& vault);

}  // namespace tessaly::paths
