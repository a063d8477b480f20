// Looking up the commits a pull works with, as owned libgit2 objects.
#pragma once

#include <string>

#include "core-lib/src/services/vault_repo/vault_repo.h"

namespace tessaly::services::vault_repo {

// Each throws libgit2's error of the parse or the lookup.
CommitPtr lookup_commit(const VaultRepo& repo, const git_oid& id);
CommitPtr lookup_commit(const VaultRepo& repo, const std::string& hex);
// The commit HEAD resolves to.
CommitPtr head_commit(const VaultRepo& repo);
TreePtr tree_of(git_commit* commit);

}  // namespace tessaly::services::vault_repo
