// Merging this Mac's branch with the other Mac's in memory, file by file,
// without ever leaving conflict markers: lines git can merge are merged,
// notes both Macs changed are settled by rule (by what their front-matter
// fields mean), and what no rule settles keeps this Mac's copy at its path
// and the other Mac's under "Sync conflicts/". The plan says, per file, what
// the merged vault holds and why; it previews a pull and is then committed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core-lib/src/services/vault_repo/sync_records.h"
#include "core-lib/src/services/vault_repo/vault_repo.h"

namespace tessaly::services::vault_repo {

struct MergePlan {
  // The merged index, in memory only; every conflict settled at stage 0.
  IndexPtr index;
  std::string ours;    // 40 lowercase hexadecimal digits
  std::string theirs;  // same form
  // One entry per conflicted file in conflict order, then one per saved
  // copy, then the files only the other Mac changed, in diff order.
  std::vector<PlanEntry> files;
  // Entries whose action is `conflict` (this planner makes none).
  std::size_t conflicts = 0;
};

// Plans the merge of `ours` with `theirs`. Touches no reference, no index
// file and no working file; only the blobs it makes enter the object store.
// Throws libgit2's error of any step, or Error "a merge conflict with no
// entry at all".
MergePlan plan_merge(const VaultRepo& repo, git_commit* ours, git_commit* theirs);

// Plans the merge and commits it (parents: ours, then theirs), then moves
// `reference` there with move_branch. Answers pull::Merged, or
// pull::Conflicted (nothing written) for a plan with conflicts; throws the
// error of a step, UpdateBlocked among them.
PullOutcome apply_merge_plan(const VaultRepo& repo, git_commit* ours, git_commit* theirs,
                             const std::string& reference);

// The bytes of one side of a conflict: none when the side is absent.
// Throws when its blob cannot be read.
std::optional<std::string> read_conflict_side(const VaultRepo& repo, const git_index_entry* side);

}  // namespace tessaly::services::vault_repo
