// Files the app regenerates: their git attribute "merge" is
// "app-regenerated" (the vault's managed .gitattributes block sets it for the
// notes and records the engine writes again on every pass). A pull puts them
// back instead of stopping on them, and a merge settles them by rule.
#pragma once

#include <string>

#include "core-lib/src/services/vault_repo/vault_repo.h"

namespace tessaly::services::vault_repo {

// False when the lookup fails.
bool is_regenerated_file(const VaultRepo& repo, const std::string& path);

}  // namespace tessaly::services::vault_repo
