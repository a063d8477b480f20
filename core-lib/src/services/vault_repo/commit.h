// Committing the files the vault sync found changed, in-process, under the
// engine's identity. Runs on the vault sync thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core-lib/src/services/vault_repo/vault_repo.h"

namespace tessaly::services::vault_repo {

struct CommitResult {
  std::string id;                   // the new commit, 40 lowercase hexadecimal digits
  std::vector<std::string> staged;  // vault-relative paths, in the order staged
};

// Stages exactly `paths` (vault-relative) and commits them onto HEAD (the
// current branch, or the unborn branch HEAD names; no parent then). Git LFS
// files are left alone. A path that cannot be added to the index is logged
// once as a warning, remembered in the handle's unreadable set and left out
// of this and every later commit through the handle; the rest is committed.
// A path whose file is gone is removed from the index.
//
// None when nothing changed (no path, or the staged tree equals HEAD's).
// Throws "<n> conflicted file(s) among the changed paths" (nothing staged)
// when any of the paths is conflicted, and libgit2's errors of the status,
// the index, the tree and the commit.
std::optional<CommitResult> commit_paths(const VaultRepo& repo,
                                         const std::vector<std::string>& paths);

// The message of a sync commit of `paths`: "vault-sync: 3 file(s) — 2 in
// Registry, 1 elsewhere" (counts by first component "Registry", "Notes",
// anything else; zero counts left out); "vault-sync: no files" for none.
std::string sync_commit_message(const std::vector<std::string>& paths);

}  // namespace tessaly::services::vault_repo
