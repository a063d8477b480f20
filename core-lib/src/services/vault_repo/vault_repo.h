// The handle of one vault's git repository. Every operation of the vault
// repository layer (status, commits, managed blocks, fetch and push, pulls)
// takes one.
//
// A handle is used by one thread at a time (the vault sync thread, or a
// blocking worker that opened its own). Only its set of unreadable paths has
// a lock of its own, taken just to read or extend the set.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core-lib/src/services/vault_repo/libgit.h"
#include "core/src/environment.h"

namespace tessaly::services::vault_repo {

class VaultRepo {
 public:
  VaultRepo(std::filesystem::path vault, std::optional<std::string> git, std::string search_path,
            RepoPtr repo);
  VaultRepo(VaultRepo&&) noexcept;
  VaultRepo& operator=(VaultRepo&&) noexcept;
  ~VaultRepo();

  // The vault folder, as the opener gave it.
  const std::filesystem::path& vault() const { return vault_; }
  // The git program to run for this vault ("git"), or none when this
  // computer has no working git (see git_command()).
  const std::optional<std::string>& git() const { return git_; }
  // The PATH that git runs with: the engine's own, empty when it has none.
  const std::string& search_path() const { return search_path_; }
  // The opened libgit2 repository; owned by the handle.
  git_repository* repo() const { return repo_.get(); }

  // The vault-relative paths ("Notes/a.md") found unreadable through this
  // handle; commits leave them out. Empty when the handle is opened.
  bool is_unreadable(std::string_view path) const;
  std::set<std::string, std::less<>> unreadable_paths() const;
  void add_unreadable(std::string path) const;

 private:
  struct Unreadable;
  std::filesystem::path vault_;
  std::optional<std::string> git_;
  std::string search_path_;
  RepoPtr repo_;
  std::unique_ptr<Unreadable> unreadable_;
};

// Opens the repository whose working folder is `vault` (no search in parent
// folders, so a vault inside another repository gets its own); when that
// fails for any reason, makes `vault` (and missing parents) a new
// repository. The handle's git program is this process's git_command(), and
// git runs with the PATH of `env`.
// Throws Error "cannot init a repository at <vault>" over libgit2's reason
// when the initialisation fails.
VaultRepo open_vault_repo(const std::filesystem::path& vault, const Environment& env);

// The same with the git program and its PATH given: no program makes the
// layer work in-process only (the PATH then goes unused); a path names a
// particular program (tests use a stand-in).
VaultRepo open_vault_repo(const std::filesystem::path& vault, std::optional<std::string> git,
                          std::string search_path = {});

}  // namespace tessaly::services::vault_repo
