#include "core-lib/src/services/vault_repo/merge_plan.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "core-lib/src/services/vault_repo/branch_move.h"
#include "core-lib/src/services/vault_repo/commit_lookup.h"
#include "core-lib/src/services/vault_repo/repo_attributes.h"
#include "core/src/log.h"
#include "core/src/text/utf8.h"
#include "decisions/src/vault_merge/note_merge.h"

namespace tessaly::services::vault_repo {
namespace {

constexpr std::string_view kSyncConflicts = "Sync conflicts";

auto logger() {
  return log::get("tessaly::services::vault_repo");
}

// One side of a conflict, copied out of the index before the index changes.
struct Side {
  std::uint32_t mode = 0;
  git_oid id{};
  std::string path;
};

std::optional<Side> copy_side(const git_index_entry* e) {
  if (e == nullptr) return std::nullopt;
  return Side{e->mode, e->id, e->path};
}

struct Conflict {
  std::optional<Side> base, ours, theirs;
};

struct SavedCopy {
  std::string path;
  std::string content;
  std::uint32_t mode;
};

std::vector<Conflict> read_conflicts(git_index* index) {
  std::vector<Conflict> out;
  if (!git_index_has_conflicts(index)) return out;
  git_index_conflict_iterator* it = nullptr;
  check(git_index_conflict_iterator_new(&it, index));
  std::unique_ptr<git_index_conflict_iterator,
                  GitFree<git_index_conflict_iterator, git_index_conflict_iterator_free>>
      owned(it);
  const git_index_entry *base = nullptr, *ours = nullptr, *theirs = nullptr;
  int rc;
  while ((rc = git_index_conflict_next(&base, &ours, &theirs, it)) == 0) {
    out.push_back({copy_side(base), copy_side(ours), copy_side(theirs)});
  }
  if (rc != GIT_ITEROVER) check(rc);
  return out;
}

std::optional<std::string> read_side(const VaultRepo& repo, const std::optional<Side>& side) {
  if (!side) return std::nullopt;
  git_index_entry entry{};
  entry.id = side->id;
  return read_conflict_side(repo, &entry);
}

// A stage-0 entry of `content` at `path`: the blob's id and size, the mode
// given, every stat field 0.
void add_entry(const VaultRepo& repo, git_index* index, const std::string& path, std::uint32_t mode,
               const std::string& content) {
  git_index_entry entry{};
  check(git_blob_create_from_buffer(&entry.id, repo.repo(), content.data(), content.size()));
  entry.mode = mode;
  entry.file_size = static_cast<std::uint32_t>(content.size());
  entry.path = path.c_str();
  check(git_index_add(index, &entry));
}

// The line merge of both sides against the base; none when the lines clash.
std::optional<std::string> merge_lines(const std::string& path, std::uint32_t mode,
                                       const std::optional<std::string>& base,
                                       const std::string& ours, const std::string& theirs) {
  const auto input = [&](const std::string* text) {
    git_merge_file_input in;
    git_merge_file_input_init(&in, GIT_MERGE_FILE_INPUT_VERSION);
    in.ptr = text != nullptr ? text->data() : "";
    in.size = text != nullptr ? text->size() : 0;
    in.path = path.c_str();
    in.mode = mode;
    return in;
  };
  const git_merge_file_input b = input(base ? &*base : nullptr);
  const git_merge_file_input o = input(&ours);
  const git_merge_file_input t = input(&theirs);
  git_merge_file_result result{};
  check(git_merge_file(&result, &b, &o, &t, nullptr));
  std::optional<std::string> merged;
  if (result.automergeable) merged = std::string(result.ptr, result.len);
  git_merge_file_result_free(&result);
  return merged;
}

struct Settled {
  std::optional<std::string> content;  // none: the file goes
  std::string detail;
  PlanAction action;
};

Settled settle_both_changed(const VaultRepo& repo, const std::string& path, std::uint32_t mode,
                            const std::optional<std::string>& base, const std::string& ours,
                            const std::string& theirs, std::vector<SavedCopy>& copies) {
  if (auto merged = merge_lines(path, mode, base, ours, theirs)) {
    return {std::move(merged), "both changed different lines — merged by git",
            PlanAction::merged_by_lines};
  }
  const bool regenerated = is_regenerated_file(repo, path);
  std::optional<std::string> base_text;
  if (base) base_text = text::lossy_utf8(*base);
  const std::string ours_text = text::lossy_utf8(ours);
  const std::string theirs_text = text::lossy_utf8(theirs);
  std::optional<std::string_view> base_view;
  if (base_text) base_view = *base_text;
  auto outcome =
      decisions::vault_merge::merge_frontmatter_fields(path, base_view, ours_text, theirs_text);
  std::vector<std::string> rules;
  for (const auto& d : outcome.decisions) rules.push_back(d.field + ": " + d.reason);
  const std::string joined = fmt::format("{}", fmt::join(rules, "; "));
  const bool settled = outcome.kind == decisions::vault_merge::MergeKind::clean;
  if (regenerated) {
    if (settled) {
      return {std::move(outcome.text), "a file the app regenerates, merged by rule: " + joined,
              PlanAction::resolved_by_rule};
    }
    return {ours,
            "a file the app regenerates — this Mac's copy kept; the next pass writes it again",
            PlanAction::resolved_by_rule};
  }
  if (settled) return {std::move(outcome.text), joined, PlanAction::resolved_by_rule};
  std::string copy_path = fmt::format("{}/{}", kSyncConflicts, path);
  std::string detail = fmt::format("{} — this Mac's copy kept here; the other Mac's saved as {}",
                                   outcome.text, copy_path);
  copies.push_back({std::move(copy_path), theirs, mode});
  return {ours, std::move(detail), PlanAction::kept_both_copies};
}

Settled settle(const VaultRepo& repo, const std::string& path, std::uint32_t mode,
               const std::optional<std::string>& base, const std::optional<std::string>& ours,
               const std::optional<std::string>& theirs, std::vector<SavedCopy>& copies) {
  if (!ours && theirs) {
    return {theirs, "deleted here, changed on the other Mac — kept", PlanAction::kept_change};
  }
  if (!ours && !theirs) return {std::nullopt, "deleted on both Macs", PlanAction::kept_change};
  if (ours && !theirs) {
    return {ours, "deleted on the other Mac, changed here — kept", PlanAction::kept_change};
  }
  return settle_both_changed(repo, path, mode, base, *ours, *theirs, copies);
}

// The blob id at `path` in `tree`, none when the tree lacks it.
std::optional<git_oid> blob_at(git_tree* tree, const char* path) {
  if (tree == nullptr) return std::nullopt;
  git_tree_entry* e = nullptr;
  if (git_tree_entry_bypath(&e, tree, path) != 0) return std::nullopt;
  const git_oid id = *git_tree_entry_id(e);
  git_tree_entry_free(e);
  return id;
}

bool same_blob(const std::optional<git_oid>& a, const std::optional<git_oid>& b) {
  if (!a || !b) return !a && !b;
  return git_oid_equal(&*a, &*b) != 0;
}

// The common ancestor's tree, none when the two histories share no commit.
TreePtr base_tree(const VaultRepo& repo, git_commit* ours, git_commit* theirs) {
  git_oid base;
  if (git_merge_base(&base, repo.repo(), git_commit_id(ours), git_commit_id(theirs)) != 0) {
    return nullptr;
  }
  return tree_of(lookup_commit(repo, base).get());
}

// The entries for what the merged index changes against this Mac's tree and
// the plan does not already hold. A file this Mac changed too, which git
// merged cleanly, is merged by lines, not taken from the other Mac.
void add_other_side_changes(const VaultRepo& repo, git_commit* ours, git_commit* theirs,
                            git_index* index, std::vector<PlanEntry>& files) {
  TreePtr ours_tree = tree_of(ours);
  TreePtr base = base_tree(repo, ours, theirs);
  git_diff* d = nullptr;
  check(git_diff_tree_to_index(&d, repo.repo(), ours_tree.get(), index, nullptr));
  DiffPtr diff(d);
  const std::size_t n = git_diff_num_deltas(diff.get());
  for (std::size_t i = 0; i < n; ++i) {
    const git_diff_delta* delta = git_diff_get_delta(diff.get(), i);
    const char* raw = delta->new_file.path != nullptr ? delta->new_file.path : delta->old_file.path;
    if (raw == nullptr || !text::is_valid_utf8(raw)) continue;
    const std::string path = raw;
    if (std::any_of(files.begin(), files.end(), [&](const auto& e) { return e.path == path; })) {
      continue;
    }
    if (delta->status == GIT_DELTA_ADDED) {
      files.push_back({path, PlanAction::taken_from_theirs, "added on the other Mac"});
    } else if (delta->status == GIT_DELTA_DELETED) {
      files.push_back({path, PlanAction::taken_from_theirs, "deleted on the other Mac"});
    } else if (!same_blob(blob_at(ours_tree.get(), raw), blob_at(base.get(), raw))) {
      files.push_back(
          {path, PlanAction::merged_by_lines, "both changed different lines — merged by git"});
    } else {
      files.push_back({path, PlanAction::taken_from_theirs, "changed on the other Mac only"});
    }
  }
}

}  // namespace

std::optional<std::string> read_conflict_side(const VaultRepo& repo, const git_index_entry* side) {
  if (side == nullptr) return std::nullopt;
  git_blob* b = nullptr;
  check(git_blob_lookup(&b, repo.repo(), &side->id));
  BlobPtr blob(b);
  const auto* data = static_cast<const char*>(git_blob_rawcontent(blob.get()));
  return std::string(data, static_cast<std::size_t>(git_blob_rawsize(blob.get())));
}

MergePlan plan_merge(const VaultRepo& repo, git_commit* ours, git_commit* theirs) {
  MergePlan plan;
  git_merge_options opts;
  git_merge_options_init(&opts, GIT_MERGE_OPTIONS_VERSION);
  git_index* merged = nullptr;
  check(git_merge_commits(&merged, repo.repo(), ours, theirs, &opts));
  plan.index.reset(merged);

  std::vector<SavedCopy> copies;
  for (const Conflict& c : read_conflicts(plan.index.get())) {
    const std::optional<Side>& chosen = c.ours ? c.ours : c.theirs ? c.theirs : c.base;
    if (!chosen) throw Error("a merge conflict with no entry at all");
    const std::string path = text::lossy_utf8(chosen->path);
    const auto base = read_side(repo, c.base);
    const auto mine = read_side(repo, c.ours);
    const auto other = read_side(repo, c.theirs);
    Settled s = settle(repo, path, chosen->mode, base, mine, other, copies);
    check(git_index_conflict_remove(plan.index.get(), chosen->path.c_str()));
    if (s.content) add_entry(repo, plan.index.get(), chosen->path, chosen->mode, *s.content);
    plan.files.push_back({path, s.action, std::move(s.detail)});
  }
  for (const SavedCopy& copy : copies) {
    add_entry(repo, plan.index.get(), copy.path, copy.mode, copy.content);
    plan.files.push_back(
        {copy.path, PlanAction::kept_both_copies, "the other Mac's copy, kept beside this Mac's"});
  }
  add_other_side_changes(repo, ours, theirs, plan.index.get(), plan.files);

  plan.conflicts = static_cast<std::size_t>(
      std::count_if(plan.files.begin(), plan.files.end(),
                    [](const PlanEntry& e) { return e.action == PlanAction::conflict; }));
  plan.ours = oid_hex(*git_commit_id(ours));
  plan.theirs = oid_hex(*git_commit_id(theirs));
  return plan;
}

PullOutcome apply_merge_plan(const VaultRepo& repo, git_commit* ours, git_commit* theirs,
                             const std::string& reference) {
  MergePlan plan = plan_merge(repo, ours, theirs);
  if (plan.conflicts > 0) {
    pull::Conflicted refused;
    for (const auto& e : plan.files) {
      if (e.action == PlanAction::conflict) refused.files.push_back({e.path, e.detail});
    }
    return refused;
  }
  std::vector<std::string> settled;
  for (const auto& e : plan.files) {
    if (e.action == PlanAction::resolved_by_rule || e.action == PlanAction::kept_change) {
      settled.push_back(e.path);
    }
  }
  git_oid tree_id;
  check(git_index_write_tree_to(&tree_id, plan.index.get(), repo.repo()));
  git_tree* t = nullptr;
  check(git_tree_lookup(&t, repo.repo(), &tree_id));
  TreePtr tree(t);
  SignaturePtr me = engine_signature();
  const std::string message =
      fmt::format("vault-sync: merge — {} file(s) resolved by rule", settled.size());
  const git_commit* parents[] = {ours, theirs};
  git_oid commit_id;
  check(git_commit_create(&commit_id, repo.repo(), nullptr, me.get(), me.get(), nullptr,
                          message.c_str(), tree.get(), 2, parents));
  const std::string new_id = oid_hex(commit_id);
  move_branch(repo, reference, plan.ours, new_id, message);
  for (const auto& e : plan.files) {
    if (e.action == PlanAction::kept_both_copies && !e.path.starts_with(kSyncConflicts)) {
      logger()->warn("vault-sync: {} — {}", e.path, e.detail);
    }
  }
  return pull::Merged{new_id, std::move(settled)};
}

}  // namespace tessaly::services::vault_repo
