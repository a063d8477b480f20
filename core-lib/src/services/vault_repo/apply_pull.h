// Bringing the fetched branch into the vault: adopting it whole when this
// Mac has never committed, fast-forwarding when only the other Mac moved,
// merging when both did. Files that changed since the last commit and stand
// in the way are cleared first (regenerated ones put back, the person's
// committed) so that nothing the person wrote is ever overwritten.
#pragma once

#include "core-lib/src/services/vault_repo/sync_records.h"
#include "core-lib/src/services/vault_repo/vault_repo.h"

namespace tessaly::services::vault_repo {

// Applies the remote-tracking branch the vault follows; makes no network
// call (the caller fetches first). Throws the error of a step, UpdateBlocked
// when files are still in the way after clearing twice (or are all Git LFS
// files, or stand in the way of an adoption and no copy of them can be kept).
PullOutcome apply_pull(const VaultRepo& repo);

}  // namespace tessaly::services::vault_repo
