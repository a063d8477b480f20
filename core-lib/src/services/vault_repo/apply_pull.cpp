#include "core-lib/src/services/vault_repo/apply_pull.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <system_error>

#include "core-lib/src/services/vault_repo/branch_move.h"
#include "core-lib/src/services/vault_repo/commit_lookup.h"
#include "core-lib/src/services/vault_repo/merge_plan.h"
#include "core-lib/src/services/vault_repo/repo_access.h"
#include "core-lib/src/services/vault_repo/repo_attributes.h"
#include "core/src/log.h"

namespace tessaly::services::vault_repo {
namespace {

constexpr int kMostClearings = 2;

auto logger() {
  return log::get("tessaly::services::vault_repo");
}

struct TreeFile {
  std::string path;
  git_oid id;
};

std::vector<TreeFile> files_of(git_tree* tree) {
  std::vector<TreeFile> files;
  const auto visit = [](const char* root, const git_tree_entry* entry, void* payload) -> int {
    if (git_tree_entry_type(entry) == GIT_OBJECT_BLOB) {
      static_cast<std::vector<TreeFile>*>(payload)->push_back(
          {std::string(root) + git_tree_entry_name(entry), *git_tree_entry_id(entry)});
    }
    return 0;
  };
  check(git_tree_walk(tree, GIT_TREEWALK_PRE, visit, &files));
  return files;
}

void add_blocked(std::vector<std::filesystem::path>& blocked, const std::filesystem::path& p) {
  if (std::find(blocked.begin(), blocked.end(), p) == blocked.end()) blocked.push_back(p);
}

// Before a vault that never committed takes the remote's files, each file of
// its own that the remote would overwrite with other content is copied to
// "Sync conflicts/<path>". When a copy cannot be kept there (something is
// already at that path, or the remote has it), nothing is copied or moved
// and the files are reported in the way.
void keep_copies_before_adopting(const VaultRepo& repo, git_tree* remote_tree) {
  const std::vector<TreeFile> remote = files_of(remote_tree);
  std::vector<std::pair<std::string, std::string>> copies;  // from, to
  std::vector<std::filesystem::path> blocked;
  for (const auto& file : remote) {
    const std::filesystem::path local = repo.vault() / file.path;
    std::error_code ec;
    // A file of this Mac where the remote has a folder would be replaced by it.
    bool file_in_place_of_folder = false;
    for (auto folder = std::filesystem::path(file.path).parent_path(); !folder.empty();
         folder = folder.parent_path()) {
      const auto st = std::filesystem::symlink_status(repo.vault() / folder, ec);
      if (std::filesystem::exists(st) && !std::filesystem::is_directory(st)) {
        add_blocked(blocked, folder);
        file_in_place_of_folder = true;
      }
    }
    if (file_in_place_of_folder) continue;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(local, ec))) {
      if (!std::filesystem::exists(std::filesystem::symlink_status(local, ec))) continue;
      add_blocked(blocked, file.path);  // a folder or a link where the remote has a file
      continue;
    }
    git_oid local_id;
    if (git_repository_hashfile(&local_id, repo.repo(), local.c_str(), GIT_OBJECT_BLOB,
                                file.path.c_str()) == 0 &&
        git_oid_equal(&local_id, &file.id)) {
      continue;
    }
    const std::string copy = "Sync conflicts/" + file.path;
    const bool remote_has_copy_path = std::any_of(
        remote.begin(), remote.end(), [&](const TreeFile& f) { return f.path == copy; });
    if (remote_has_copy_path || std::filesystem::exists(repo.vault() / copy, ec)) {
      add_blocked(blocked, file.path);
    } else {
      copies.emplace_back(file.path, copy);
    }
  }
  if (!blocked.empty()) {
    throw UpdateBlocked(std::move(blocked),
                        "this Mac's files differ from the remote's and no copy of them could be "
                        "kept under Sync conflicts");
  }
  for (const auto& [from, to] : copies) {
    const std::filesystem::path target = repo.vault() / to;
    with_context("cannot keep a copy of " + from + " before adopting the remote branch", [&] {
      std::filesystem::create_directories(target.parent_path());
      std::filesystem::copy_file(repo.vault() / from, target);
    });
    logger()->warn("vault-sync: {} — this Mac's copy saved as {}; the remote's adopted", from, to);
  }
}

PullOutcome adopt(const VaultRepo& repo, const Upstream& upstream, const std::string& local_ref) {
  const git_oid* id = git_annotated_commit_id(upstream.commit.get());
  CommitPtr commit = lookup_commit(repo, *id);
  TreePtr tree = tree_of(commit.get());
  keep_copies_before_adopting(repo, tree.get());

  git_reference* ref = nullptr;
  check(git_reference_create(&ref, repo.repo(), local_ref.c_str(), id, 1,
                             "vault-sync: adopt remote branch"));
  ReferencePtr owned(ref);
  check(git_repository_set_head(repo.repo(), local_ref.c_str()));
  git_checkout_options opts;
  git_checkout_options_init(&opts, GIT_CHECKOUT_OPTIONS_VERSION);
  opts.checkout_strategy = GIT_CHECKOUT_FORCE;
  check(git_checkout_head(repo.repo(), &opts));
  return pull::FastForwarded{oid_hex(*id)};
}

PullOutcome attempt(const VaultRepo& repo) {
  std::optional<Upstream> upstream = find_upstream(repo);
  if (!upstream) return pull::NoUpstream{};
  const std::string local_ref = "refs/heads/" + upstream->branch;
  git_reference* h = nullptr;
  if (git_repository_head(&h, repo.repo()) != 0) return adopt(repo, *upstream, local_ref);
  ReferencePtr head(h);

  git_merge_analysis_t analysis;
  git_merge_preference_t preference;
  const git_annotated_commit* heads[] = {upstream->commit.get()};
  check(git_merge_analysis(&analysis, &preference, repo.repo(), heads, 1));
  const git_oid* theirs_id = git_annotated_commit_id(upstream->commit.get());
  if (analysis & GIT_MERGE_ANALYSIS_UP_TO_DATE) return pull::UpToDate{};
  CommitPtr ours = head_commit(repo);
  if (analysis & GIT_MERGE_ANALYSIS_FASTFORWARD) {
    move_branch(repo, local_ref, oid_hex(*git_commit_id(ours.get())), oid_hex(*theirs_id),
                "vault-sync: fast-forward");
    return pull::FastForwarded{oid_hex(*theirs_id)};
  }
  CommitPtr theirs = lookup_commit(repo, *theirs_id);
  return apply_merge_plan(repo, ours.get(), theirs.get(), local_ref);
}

// Commits the person's files that stood in the way, as they are on disk
// (a file gone from disk leaves the index).
void commit_in_the_way(const VaultRepo& repo, const std::vector<std::string>& paths) {
  const ExitGate::Pass writing = index_write_pass(repo);
  git_index* i = nullptr;
  check(git_repository_index(&i, repo.repo()));
  IndexPtr index(i);
  check(git_index_read(index.get(), 0));
  for (const auto& path : paths) {
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(repo.vault() / path, ec))) {
      check(git_index_add_bypath(index.get(), path.c_str()));
    } else {
      git_index_remove_bypath(index.get(), path.c_str());
    }
  }
  check(git_index_write(index.get()));
  git_oid tree_id;
  check(git_index_write_tree(&tree_id, index.get()));
  git_tree* t = nullptr;
  check(git_tree_lookup(&t, repo.repo(), &tree_id));
  TreePtr tree(t);
  CommitPtr head = head_commit(repo);
  if (git_oid_equal(git_commit_tree_id(head.get()), &tree_id)) return;
  SignaturePtr me = engine_signature();
  const std::string message =
      fmt::format("vault-sync: {} file(s) written during a pull", paths.size());
  const git_commit* parents[] = {head.get()};
  git_oid id;
  check(git_commit_create(&id, repo.repo(), "HEAD", me.get(), me.get(), nullptr, message.c_str(),
                          tree.get(), 1, parents));
}

// Clears what stood in the way of the move; false when there was nothing it
// may clear (every file a Git LFS file, or a vault that never committed).
bool clear_the_way(const VaultRepo& repo, const std::vector<std::filesystem::path>& blocked) {
  git_reference* h = nullptr;
  if (git_repository_head(&h, repo.repo()) != 0) return false;
  ReferencePtr head(h);
  std::vector<std::filesystem::path> regenerated;
  std::vector<std::string> persons;
  for (const auto& p : blocked) {
    const std::string path = repo_path(p);
    if (is_lfs_path(repo, path)) continue;
    if (is_regenerated_file(repo, path)) {
      regenerated.push_back(p);
    } else {
      persons.push_back(path);
    }
  }
  if (regenerated.empty() && persons.empty()) return false;
  restore_from_head(repo, regenerated);
  if (!persons.empty()) commit_in_the_way(repo, persons);
  std::vector<std::string> first;
  for (std::size_t i = 0; i < blocked.size() && i < 3; ++i) {
    first.push_back(repo_path(blocked[i]));
  }
  logger()->info("vault-sync: {} file(s) were written during the pull ({}); cleared, trying again",
                 blocked.size(), fmt::join(first, ", "));
  return true;
}

}  // namespace

PullOutcome apply_pull(const VaultRepo& repo) {
  for (int clearings = 0;; ++clearings) {
    try {
      return attempt(repo);
    } catch (const UpdateBlocked& blocked) {
      if (clearings >= kMostClearings || !clear_the_way(repo, blocked.paths())) throw;
    }
  }
}

}  // namespace tessaly::services::vault_repo
