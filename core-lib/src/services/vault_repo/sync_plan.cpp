#include "core-lib/src/services/vault_repo/sync_plan.h"

#include <fmt/format.h>

#include "core-lib/src/services/vault_repo/commit_lookup.h"
#include "core-lib/src/services/vault_repo/merge_plan.h"
#include "core-lib/src/services/vault_repo/repo_access.h"
#include "core-lib/src/services/vault_repo/transfer.h"
#include "core/src/text/utf8.h"

namespace tessaly::services::vault_repo {

const serial::Schema<SyncPlan>& serial_schema(const SyncPlan*) {
  using R = SyncPlan;
  static const serial::Schema<R> s("SyncPlan", [](auto& s) {
    s.field("kind", &R::kind).required();
    s.field("fetched", &R::fetched).required();
    s.field("ours", &R::ours);
    s.field("theirs", &R::theirs);
    s.field("files", &R::files).required();
    s.field("conflicts", &R::conflicts).required();
    s.field("would_write", &R::would_write).required();
  });
  return s;
}

SyncPlan plan_after_fetch(const VaultRepo& repo, bool fetched) {
  SyncPlan plan;
  plan.fetched = fetched;
  std::optional<Upstream> upstream = find_upstream(repo);
  if (!upstream) {
    plan.kind = "no-upstream";
    return plan;
  }
  const git_oid* theirs_id = git_annotated_commit_id(upstream->commit.get());
  plan.theirs = oid_hex(*theirs_id);

  git_reference* h = nullptr;
  if (git_repository_head(&h, repo.repo()) != 0) {
    plan.kind = "adopt";
    plan.files.push_back({fmt::format("(branch {})", upstream->branch),
                          PlanAction::taken_from_theirs,
                          "this Mac has never committed; it would adopt the remote branch whole"});
    plan.would_write = true;
    return plan;
  }
  ReferencePtr head(h);

  git_merge_analysis_t analysis;
  git_merge_preference_t preference;
  const git_annotated_commit* heads[] = {upstream->commit.get()};
  check(git_merge_analysis(&analysis, &preference, repo.repo(), heads, 1));
  CommitPtr ours = head_commit(repo);
  plan.ours = oid_hex(*git_commit_id(ours.get()));

  if (analysis & GIT_MERGE_ANALYSIS_UP_TO_DATE) {
    plan.kind = "up-to-date";
    return plan;
  }
  if (analysis & GIT_MERGE_ANALYSIS_FASTFORWARD) {
    plan.kind = "fast-forward";
    std::vector<std::string> paths;
    try {
      paths = changed_between_commits(repo, *plan.ours, *plan.theirs);
    } catch (const std::exception&) {
      // Still a fast-forward; only the list of files is unknown.
    }
    for (const auto& p : paths) {
      plan.files.push_back({text::lossy_utf8(p), PlanAction::taken_from_theirs, "fast-forward"});
    }
    plan.would_write = true;
    return plan;
  }
  CommitPtr theirs = lookup_commit(repo, *theirs_id);
  MergePlan merge = plan_merge(repo, ours.get(), theirs.get());
  plan.kind = "merge";
  plan.ours = merge.ours;
  plan.theirs = merge.theirs;
  plan.files = std::move(merge.files);
  plan.conflicts = merge.conflicts;
  plan.would_write = plan.conflicts == 0;
  return plan;
}

SyncPlan plan_sync(const VaultRepo& repo) {
  const bool fetched = fetch_origin(repo);
  return plan_after_fetch(repo, fetched);
}

}  // namespace tessaly::services::vault_repo
