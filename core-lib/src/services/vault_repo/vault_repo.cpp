#include "core-lib/src/services/vault_repo/vault_repo.h"

#include <mutex>

#include "core-lib/src/services/vault_repo/git_probe.h"

namespace tessaly::services::vault_repo {

struct VaultRepo::Unreadable {
  mutable std::mutex mu;
  std::set<std::string, std::less<>> paths;  // guarded by mu
};

VaultRepo::VaultRepo(std::filesystem::path vault, std::optional<std::string> git,
                     std::string search_path, RepoPtr repo)
    : vault_(std::move(vault)),
      git_(std::move(git)),
      search_path_(std::move(search_path)),
      repo_(std::move(repo)),
      unreadable_(std::make_unique<Unreadable>()) {}
VaultRepo::VaultRepo(VaultRepo&&) noexcept = default;
VaultRepo& VaultRepo::operator=(VaultRepo&&) noexcept = default;
VaultRepo::~VaultRepo() = default;

bool VaultRepo::is_unreadable(std::string_view path) const {
  std::lock_guard lock(unreadable_->mu);
  return unreadable_->paths.find(path) != unreadable_->paths.end();
}

std::set<std::string, std::less<>> VaultRepo::unreadable_paths() const {
  std::lock_guard lock(unreadable_->mu);
  return unreadable_->paths;
}

void VaultRepo::add_unreadable(std::string path) const {
  std::lock_guard lock(unreadable_->mu);
  unreadable_->paths.insert(std::move(path));
}

VaultRepo open_vault_repo(const std::filesystem::path& vault, const Environment& env) {
  return open_vault_repo(vault, git_command(), env.path);
}

VaultRepo open_vault_repo(const std::filesystem::path& vault, std::optional<std::string> git,
                          std::string search_path) {
  init_libgit2();
  git_repository* raw = nullptr;
  if (git_repository_open_ext(&raw, vault.c_str(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr) == 0) {
    return VaultRepo(vault, std::move(git), std::move(search_path), RepoPtr(raw));
  }
  git_repository_init_options options;
  git_repository_init_options_init(&options, GIT_REPOSITORY_INIT_OPTIONS_VERSION);
  options.flags |= GIT_REPOSITORY_INIT_MKPATH;
  int rc = git_repository_init_ext(&raw, vault.c_str(), &options);
  if (rc < 0) {
    GitError cause(rc, last_git_message(rc));
    throw Error("cannot init a repository at " + vault.string(), cause);
  }
  return VaultRepo(vault, std::move(git), std::move(search_path), RepoPtr(raw));
}

}  // namespace tessaly::services::vault_repo
