#include "core-lib/src/services/vault_repo/commit_lookup.h"

namespace tessaly::services::vault_repo {

CommitPtr lookup_commit(const VaultRepo& repo, const git_oid& id) {
  git_commit* c = nullptr;
  check(git_commit_lookup(&c, repo.repo(), &id));
  return CommitPtr(c);
}

CommitPtr lookup_commit(const VaultRepo& repo, const std::string& hex) {
  git_oid id;
  check(git_oid_fromstr(&id, hex.c_str()));
  return lookup_commit(repo, id);
}

CommitPtr head_commit(const VaultRepo& repo) {
  git_object* obj = nullptr;
  check(git_revparse_single(&obj, repo.repo(), "HEAD^{commit}"));
  return CommitPtr(reinterpret_cast<git_commit*>(obj));
}

TreePtr tree_of(git_commit* commit) {
  git_tree* t = nullptr;
  check(git_commit_tree(&t, commit));
  return TreePtr(t);
}

}  // namespace tessaly::services::vault_repo
