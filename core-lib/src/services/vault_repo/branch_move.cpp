#include "core-lib/src/services/vault_repo/branch_move.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <system_error>

#include "core-lib/src/services/vault_repo/commit_lookup.h"
#include "core-lib/src/services/vault_repo/git_runner.h"
#include "core-lib/src/services/vault_repo/repo_access.h"
#include "core-lib/src/services/vault_repo/repo_attributes.h"
#include "core/src/log.h"
#include "core/src/text/white_space.h"

namespace tessaly::services::vault_repo {
namespace {

constexpr int kMostPutBacks = 9;

auto logger() {
  return log::get("tessaly::services::vault_repo");
}

git_oid parse_id(const std::string& hex) {
  git_oid id;
  check(git_oid_fromstr(&id, hex.c_str()));
  return id;
}

void require_head_at(const VaultRepo& repo, const std::string& old_id) {
  const std::optional<git_oid> head = head_id(repo);
  if (!head || oid_hex(*head) != old_id) {
    throw Error("HEAD moved during the sync; nothing was moved");
  }
}

TreePtr tree_of_commit(const VaultRepo& repo, const std::string& hex) {
  return tree_of(lookup_commit(repo, hex).get());
}

void add_once(std::vector<std::filesystem::path>& paths, std::filesystem::path p) {
  if (p.empty()) return;
  if (std::find(paths.begin(), paths.end(), p) == paths.end()) paths.push_back(std::move(p));
}

// A safe checkout of `tree` into the index and working tree: a file with
// changes of its own is never overwritten. `baseline` is what the working
// tree is expected to hold (HEAD's tree when null). Gives libgit2's return
// code; the files in the way are collected into `in_the_way`.
int safe_checkout(const VaultRepo& repo, git_tree* tree, git_tree* baseline,
                  std::vector<std::string>* in_the_way) {
  git_checkout_options opts;
  git_checkout_options_init(&opts, GIT_CHECKOUT_OPTIONS_VERSION);
  opts.checkout_strategy = GIT_CHECKOUT_SAFE;
  opts.baseline = baseline;
  if (in_the_way != nullptr) {
    opts.notify_flags = GIT_CHECKOUT_NOTIFY_CONFLICT;
    opts.notify_cb = record_checkout_path;
    opts.notify_payload = in_the_way;
  }
  return git_checkout_tree(repo.repo(), reinterpret_cast<const git_object*>(tree), &opts);
}

std::vector<std::string> split_nul(const std::string& out) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= out.size()) {
    const auto end = std::min(out.find('\0', start), out.size());
    if (end > start) names.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// Files the pull changes that git did not name but that would be in the
// way: changed in the working tree, or untracked and present on disk.
void add_unnamed_in_the_way(const VaultRepo& repo, const std::string& old_id,
                            const std::string& new_id, std::vector<std::filesystem::path>& paths) {
  std::vector<std::string> changed;
  try {
    changed = split_nul(
        run_git(repo, {"diff", "--name-only", "-z", "--no-renames", old_id, new_id, "--"}));
  } catch (const std::exception&) {
    return;
  }
  if (changed.empty()) return;
  try {
    run_git(repo, {"update-index", "-q", "--refresh"});
  } catch (const std::exception&) {
    // Only refreshes the stat data diff-files compares by.
  }
  std::vector<std::string> dirty;
  IndexPtr index;
  try {
    dirty = split_nul(run_git(repo, {"diff-files", "--name-only", "-z"}));
    git_index* idx = nullptr;
    check(git_repository_index(&idx, repo.repo()));
    index.reset(idx);
    check(git_index_read(index.get(), 0));
  } catch (const std::exception&) {
    return;
  }
  for (const auto& name : changed) {
    const bool is_dirty = std::find(dirty.begin(), dirty.end(), name) != dirty.end();
    // A link counts as itself, even when what it leads to is gone.
    std::error_code ec;
    const bool untracked_present =
        git_index_get_bypath(index.get(), name.c_str(), 0) == nullptr &&
        std::filesystem::exists(std::filesystem::symlink_status(repo.vault() / name, ec));
    if (is_dirty || untracked_present) add_once(paths, name);
  }
}

void move_in_process(const VaultRepo& repo, const std::string& reference, const std::string& old_id,
                     const std::string& new_id, const std::string& message) {
  require_head_at(repo, old_id);
  TreePtr new_tree = tree_of_commit(repo, new_id);
  for (int attempt = 0;; ++attempt) {
    std::vector<std::string> notified;
    const int rc = safe_checkout(repo, new_tree.get(), nullptr, &notified);
    if (rc >= 0) break;
    const std::string error = last_git_message(rc);
    std::vector<std::filesystem::path> in_the_way;
    for (auto& p : notified) add_once(in_the_way, std::move(p));
    if (in_the_way.empty()) {
      throw Error("the files could not be updated; nothing was moved", GitError(rc, error));
    }
    if (attempt >= kMostPutBacks || !put_back_regenerated(repo, in_the_way)) {
      throw UpdateBlocked(std::move(in_the_way), error);
    }
  }

  // The reference moves only from the commit the files were moved from; when
  // it cannot, the files go back so that they match the branch again.
  const git_oid new_oid = parse_id(new_id);
  const git_oid old_oid = parse_id(old_id);
  git_reference* ref = nullptr;
  const int rc = git_reference_create_matching(&ref, repo.repo(), reference.c_str(), &new_oid, 1,
                                               &old_oid, message.c_str());
  if (rc < 0) {
    const GitError cause(rc, last_git_message(rc));
    TreePtr old_tree = tree_of_commit(repo, old_id);
    if (safe_checkout(repo, old_tree.get(), new_tree.get(), nullptr) < 0) {
      throw Error("the branch could not be moved and the files could not be put back", cause);
    }
    throw Error("the branch could not be moved; the files were put back", cause);
  }
  ReferencePtr moved(ref);
  check(git_repository_set_head(repo.repo(), reference.c_str()));
}

void move_with_git(const VaultRepo& repo, const std::string& reference, const std::string& old_id,
                   const std::string& new_id, const std::string& message) {
  // Ids and the reference are handed to git as words; refuse anything that
  // could read as an option.
  for (const auto* word : {&reference, &old_id, &new_id}) {
    if (!is_safe_revision(*word)) throw Error("not a revision git may be given: " + *word);
  }
  require_head_at(repo, old_id);
  for (int attempt = 0;; ++attempt) {
    std::string failure;
    try {
      run_git(repo, {"read-tree", "-m", "-u", old_id, new_id});
      break;
    } catch (const Error& e) {
      failure = e.chain();
      std::vector<std::filesystem::path> in_the_way = paths_in_git_error(failure);
      if (in_the_way.empty()) {
        throw Error("the files could not be updated; nothing was moved", e);
      }
      add_unnamed_in_the_way(repo, old_id, new_id, in_the_way);
      if (attempt >= kMostPutBacks || !put_back_regenerated(repo, in_the_way)) {
        throw UpdateBlocked(std::move(in_the_way), failure);
      }
    }
  }
  try {
    run_git(repo, {"update-ref", "-m", message, reference, new_id, old_id});
  } catch (const Error& e) {
    // read-tree already brought the files to the new commit; take them back
    // to the one the branch still holds.
    try {
      run_git(repo, {"read-tree", "-m", "-u", new_id, old_id});
    } catch (const std::exception&) {
      throw Error("the branch could not be moved and the files could not be put back", e);
    }
    throw Error("the branch could not be moved; the files were put back", e);
  }
}

}  // namespace

UpdateBlocked::UpdateBlocked(std::vector<std::filesystem::path> paths, std::string detail)
    : Error(fmt::format("{} file(s) changed since the last commit are in the way of the pull; "
                        "nothing was moved: {}",
                        paths.size(), detail)),
      paths_(std::move(paths)),
      detail_(std::move(detail)) {}

std::vector<std::filesystem::path> paths_in_git_error(std::string_view text) {
  std::vector<std::filesystem::path> paths;
  const auto quoted_after = [](std::string_view line,
                               std::string_view marker) -> std::optional<std::string_view> {
    const auto at = line.find(marker);
    if (at == std::string_view::npos) return std::nullopt;
    const auto start = at + marker.size();
    const auto end = line.find('\'', start);
    if (end == std::string_view::npos) return std::nullopt;
    return line.substr(start, end - start);
  };
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::optional<std::string_view> file = quoted_after(line, "Entry '");
    if (!file) file = quoted_after(line, "working tree file '");
    if (!file && line.starts_with('\t')) file = text::trim_white_space(line);
    if (file) add_once(paths, std::filesystem::path(std::string(*file)));
  }
  return paths;
}

void restore_from_head(const VaultRepo& repo, const std::vector<std::filesystem::path>& paths) {
  if (paths.empty()) return;
  git_object* obj = nullptr;
  check(git_revparse_single(&obj, repo.repo(), "HEAD^{tree}"));
  ObjectPtr head_tree(obj);
  for (const auto& p : paths) {
    const std::string path = repo_path(p);
    git_tree_entry* entry = nullptr;
    if (git_tree_entry_bypath(&entry, reinterpret_cast<git_tree*>(head_tree.get()), path.c_str()) ==
        0) {
      git_tree_entry_free(entry);
      char* one[] = {const_cast<char*>(path.c_str())};
      git_checkout_options opts;
      git_checkout_options_init(&opts, GIT_CHECKOUT_OPTIONS_VERSION);
      opts.checkout_strategy = GIT_CHECKOUT_FORCE | GIT_CHECKOUT_DISABLE_PATHSPEC_MATCH;
      opts.paths = {one, 1};
      check(git_checkout_head(repo.repo(), &opts));
    } else {
      std::error_code ignored;
      std::filesystem::remove(repo.vault() / p, ignored);
    }
  }
}

bool put_back_regenerated(const VaultRepo& repo, const std::vector<std::filesystem::path>& paths) {
  if (paths.empty()) return false;
  for (const auto& p : paths) {
    const std::string path = repo_path(p);
    if (!is_regenerated_file(repo, path) || is_lfs_path(repo, path)) return false;
  }
  restore_from_head(repo, paths);
  std::vector<std::string> first;
  for (std::size_t i = 0; i < paths.size() && i < 2; ++i) first.push_back(repo_path(paths[i]));
  logger()->info(
      "vault-sync: {} regenerated file(s) rewritten during the pull put back ({}); the app "
      "writes them again",
      paths.size(), fmt::join(first, ", "));
  return true;
}

void move_branch(const VaultRepo& repo, const std::string& reference, const std::string& old_id,
                 const std::string& new_id, const std::string& message) {
  if (repo.git()) {
    move_with_git(repo, reference, old_id, new_id, message);
  } else {
    move_in_process(repo, reference, old_id, new_id, message);
  }
}

}  // namespace tessaly::services::vault_repo
