#include "core-lib/src/services/vault_repo/commit.h"

#include <filesystem>
#include <system_error>

#include "core-lib/src/services/vault_repo/repo_access.h"
#include "core/src/log.h"

namespace tessaly::services::vault_repo {
namespace {

auto logger() {
  return log::get("tessaly::services::vault_repo");
}

}  // namespace

std::optional<CommitResult> commit_paths(const VaultRepo& repo,
                                         const std::vector<std::string>& paths) {
  PathsStatus status = status_of_paths(repo, paths);
  if (status.changed.empty()) return std::nullopt;
  if (status.conflicts > 0) {
    throw Error(std::to_string(status.conflicts) + " conflicted file(s) among the changed paths");
  }
  const ExitGate::Pass writing = index_write_pass(repo);
  git_index* index_raw = nullptr;
  check(git_repository_index(&index_raw, repo.repo()));
  IndexPtr index(index_raw);
  check(git_index_read(index.get(), 0));

  std::vector<std::string> staged;
  for (const std::string& path : status.changed) {
    if (repo.is_unreadable(path)) continue;
    const std::filesystem::path full = repo.vault() / path;
    std::error_code ec;
    const auto st = std::filesystem::symlink_status(full, ec);
    if (ec || st.type() == std::filesystem::file_type::not_found) {
      // Gone from the working tree: gone from the index too.
      if (git_index_remove_bypath(index.get(), path.c_str()) < 0) continue;
    } else if (int rc = git_index_add_bypath(index.get(), path.c_str()); rc < 0) {
      logger()->warn(
          "vault-sync: cannot read {} ({}) — left out of every commit until it is readable or "
          "ignored",
          full.string(), last_git_message(rc));
      repo.add_unreadable(path);
      continue;
    }
    staged.push_back(path);
  }

  check(git_index_write(index.get()));
  git_oid tree_id;
  check(git_index_write_tree(&tree_id, index.get()));

  CommitPtr parent;
  if (auto head = head_id(repo)) {
    git_commit* raw = nullptr;
    if (git_commit_lookup(&raw, repo.repo(), &*head) == 0) {
      parent.reset(raw);
      if (git_oid_equal(git_commit_tree_id(parent.get()), &tree_id)) return std::nullopt;
    }
  }
  git_tree* tree_raw = nullptr;
  check(git_tree_lookup(&tree_raw, repo.repo(), &tree_id));
  TreePtr tree(tree_raw);
  SignaturePtr who = engine_signature();
  const std::string message = sync_commit_message(staged);
  const git_commit* parents[] = {parent.get()};
  git_oid id;
  check(git_commit_create(&id, repo.repo(), "HEAD", who.get(), who.get(), nullptr, message.c_str(),
                          tree.get(), parent ? 1 : 0, parents));
  return CommitResult{oid_hex(id), std::move(staged)};
}

std::string sync_commit_message(const std::vector<std::string>& paths) {
  if (paths.empty()) return "vault-sync: no files";
  std::size_t registry = 0, notes = 0, elsewhere = 0;
  for (const auto& p : paths) {
    std::string_view first = std::string_view(p).substr(0, p.find('/'));
    if (first == "Registry") {
      ++registry;
    } else if (first == "Notes") {
      ++notes;
    } else {
      ++elsewhere;
    }
  }
  std::string parts;
  auto add = [&](std::size_t n, const char* where) {
    if (n == 0) return;
    if (!parts.empty()) parts += ", ";
    parts += std::to_string(n) + " " + where;
  };
  add(registry, "in Registry");
  add(notes, "in Notes");
  add(elsewhere, "elsewhere");
  return "vault-sync: " + std::to_string(paths.size()) + " file(s) — " + parts;
}

}  // namespace tessaly::services::vault_repo
