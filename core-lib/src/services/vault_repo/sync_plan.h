// What a pull would do now, said before anything is pulled: nothing to
// follow, adopt the remote branch, nothing new, a fast-forward, or a merge
// with one sentence per file. The reply of the sync plan route.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core-lib/src/services/vault_repo/sync_records.h"
#include "core-lib/src/services/vault_repo/vault_repo.h"

namespace tessaly::services::vault_repo {

// Members in JSON order; `ours` and `theirs` are written as null when absent.
struct SyncPlan {
  // "no-upstream", "adopt", "up-to-date", "fast-forward" or "merge".
  std::string kind;
  // Whether the fetch before the plan ran.
  bool fetched = false;
  std::optional<std::string> ours;    // this Mac's commit id
  std::optional<std::string> theirs;  // the remote branch's commit id
  std::vector<PlanEntry> files;
  std::uint64_t conflicts = 0;
  // Whether applying the pull would write anything.
  bool would_write = false;

  bool operator==(const SyncPlan&) const = default;
};
const serial::Schema<SyncPlan>& serial_schema(const SyncPlan*);

// Fetches the remote (fetch_origin), then plans as plan_after_fetch. Throws
// the fetch's error ("fetch <branch> from origin" over its cause) or the
// planning's.
SyncPlan plan_sync(const VaultRepo& repo);

// Plans against the remote-tracking branch as last fetched, without changing
// the branch, the index or any file (the merge preview may leave
// unreferenced blobs in the object store); `fetched` says whether the fetch
// before it ran. Throws the error of the merge analysis, of resolving HEAD,
// of looking up the commits or of the merge planner.
SyncPlan plan_after_fetch(const VaultRepo& repo, bool fetched);

}  // namespace tessaly::services::vault_repo
