// Reading the vault's repository: its branch, the remote-tracking branch it
// follows, its status record, which files changed, and the small helpers
// that the commit and the merge share. Synchronous libgit2 calls on the
// calling thread; nothing here starts the git program.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core-lib/src/services/vault_repo/vault_repo.h"
#include "core/src/exit_gate.h"
#include "core/src/serial/codec.h"

namespace tessaly::services::vault_repo {

// The only remote the vault syncs with, and its remote-tracking prefix.
inline constexpr std::string_view kRemote = "origin";
inline constexpr std::string_view kRemotePrefix = "refs/remotes/origin/";

// The git state of the vault that the sync reports.
struct VaultRepoStatus {
  std::optional<std::string> branch;
  // The URL of "origin", with any password or token taken out.
  std::optional<std::string> remote_url;
  std::size_t dirty = 0;
  std::size_t ahead = 0;
  std::size_t behind = 0;
  std::size_t conflicts = 0;
  // HEAD's commit id, 40 lowercase hexadecimal digits.
  std::optional<std::string> head;
};

// Its JSON members are the fields above, in that order.
const serial::Schema<VaultRepoStatus>& serial_schema(const VaultRepoStatus*);

// The current branch: HEAD's branch without "refs/heads/", also when it has
// no commit yet (an unborn branch). None for a detached HEAD (the vault is
// on no branch, so nothing may be fetched or pushed for it), for a name
// that is not UTF-8, and on any libgit2 failure.
std::optional<std::string> current_branch(const VaultRepo& repo);

// A pass of the process's exit gate (core/src/exit_gate.h) for a write of
// the index and the refs a commit moves: an orderly shutdown lets it finish,
// and removes the lock files it would leave (index.lock, HEAD.lock, the
// branch's ref lock) when it cannot. Throws Error "the engine is shutting
// down: the change is left for its next start" once the gate is closed;
// nothing has been touched then.
ExitGate::Pass index_write_pass(const VaultRepo& repo);

// HEAD's commit id; none when HEAD does not resolve to a commit (no commit
// yet, or HEAD points nowhere).
std::optional<git_oid> head_id(const VaultRepo& repo);

// The URL of the remote "origin" as configured (credentials and all: never
// show it, see redact.h); none when there is no such remote.
std::optional<std::string> origin_url(const VaultRepo& repo);

// The remote-tracking branch the vault follows and its commit.
struct Upstream {
  AnnotatedCommitPtr commit;
  std::string branch;
};

// A vault with commits follows refs/remotes/origin/<its branch> and nothing
// else. A vault that never committed follows its branch when the remote has
// it, else "main", else "master", else the remote's only branch. None when
// there is no such branch, no current branch, or on any libgit2 failure.
std::optional<Upstream> find_upstream(const VaultRepo& repo);

// The status record with the given counts. Throws the libgit2 error of the
// ahead/behind count; everything else missing leaves its field empty or 0.
VaultRepoStatus repo_status(const VaultRepo& repo, std::size_t dirty, std::size_t conflicts);

// The same, counting the conflicted paths of the index itself. Throws the
// errors of reading the index.
VaultRepoStatus repo_status(const VaultRepo& repo, std::size_t dirty);

// Every changed path of the working tree and index (untracked files
// included, ignored ones and Git LFS files left out), in git's order.
std::vector<std::string> changed_paths(const VaultRepo& repo);

struct PathsStatus {
  std::vector<std::string> changed;  // changed paths among those asked, LFS files left out
  std::size_t conflicts = 0;         // conflicted entries among them, LFS files included
};

// The status of exactly `paths` (vault-relative; each names one file, never
// a pattern). An empty list touches nothing.
PathsStatus status_of_paths(const VaultRepo& repo, const std::vector<std::string>& paths);

// Paths that differ between two commits (hexadecimal ids), in the diff's
// order: for each difference the path of its new side, else of its old
// side. No rename detection.
std::vector<std::string> changed_between_commits(const VaultRepo& repo, std::string_view ours,
                                                 std::string_view theirs);

// The repository form of a relative path: its components joined by "/"
// (invalid UTF-8 replaced). Never fails.
std::string repo_path(const std::filesystem::path& path);

// The vault-relative path of the file that a failed add of libgit2 could not
// read ("failed open - '<vault>/Notes/a.md' ...: Permission denied" gives
// "Notes/a.md"); none when the message does not say permission was denied,
// names no file, or names one outside `vault`.
std::optional<std::string> unreadable_path(std::string_view message,
                                           const std::filesystem::path& vault);

// Whether git's ignore rules ignore the vault-relative path (backslashes read
// as "/"); any failure counts as not ignored.
bool is_path_ignored(const VaultRepo& repo, std::string_view path);

// Whether the path's "filter" attribute is exactly "lfs": such files are
// never staged by the engine, which runs no LFS filter. A failed lookup
// counts as not LFS.
bool is_lfs_path(const VaultRepo& repo, const std::string& path);

// The checkout notification callback that collects the paths a checkout
// writes: `payload` is a std::vector<std::string>*. Always lets the
// checkout go on.
int record_checkout_path(git_checkout_notify_t why, const char* path, const git_diff_file* baseline,
                         const git_diff_file* target, const git_diff_file* workdir, void* payload);

}  // namespace tessaly::services::vault_repo
