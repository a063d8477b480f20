// Fetching from and pushing to the vault's one remote, "origin", along the
// current branch only. With a git program the transfer runs git (so the
// person's credential settings and Git LFS take part); without one libgit2
// does it in-process and the callbacks here answer its credential requests.
//
// Both block the calling thread for the whole transfer (the vault sync
// thread, or a blocking worker for a sync plan's fetch). Nothing is retried.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core-lib/src/services/vault_repo/vault_repo.h"

namespace tessaly::services::vault_repo {

// How many times one transfer may ask for a credential for the same URL.
// libgit2 asks again after the remote refused one, and a source that keeps
// giving the same refused credential (an SSH agent with the wrong key)
// would otherwise be asked forever.
inline constexpr int kCredentialAsks = 3;

// Brings the remote's copy of the current branch into
// refs/remotes/origin/<branch> (every branch, when the vault has no commit
// yet). False when the vault is on no branch (detached HEAD) or has no
// remote "origin"; then nothing is contacted. Throws "fetch <branch> from
// origin" over the cause.
bool fetch_origin(const VaultRepo& repo);

// Sends the current branch to the same branch of "origin", never forced. An
// in-process push then moves refs/remotes/origin/<branch> to HEAD with the
// reflog message "vault-sync: pushed". False as for fetch_origin. Throws
// "push <branch> to origin" over the cause, a refusal by the remote included.
bool push_origin(const VaultRepo& repo);

using CredentialPtr = std::unique_ptr<git_credential, GitFree<git_credential, git_credential_free>>;

// Remote callbacks whose only callback answers credential requests with
// choose_credential over the repository's configuration, asking at most
// kCredentialAsks times per URL. Owns what the callback uses; the struct
// given by get() is valid while this object lives (moves included).
class RemoteCallbacks {
 public:
  explicit RemoteCallbacks(ConfigPtr config);
  const git_remote_callbacks& get() const { return callbacks_; }

  // The same callbacks, also noting a reference the remote refused during a
  // push: libgit2 reports such a refusal only to a callback, and the push
  // itself then succeeds.
  git_remote_callbacks for_push() const;
  // What the remote said when it refused the pushed reference; none when it
  // took it.
  const std::optional<std::string>& push_refusal() const { return state_->refusal; }

 private:
  struct State {
    ConfigPtr config;
    std::map<std::string, int, std::less<>> asked;
    std::optional<std::string> refusal;
  };
  static int on_push_update(const char* ref, const char* status, void* payload);
  static int on_credential(git_credential** out, const char* url, const char* user_from_url,
                           unsigned int allowed, void* payload);
  std::unique_ptr<State> state_;
  git_remote_callbacks callbacks_;
};

// The callbacks over the repository's configuration (every level). Throws
// libgit2's error of opening it.
RemoteCallbacks remote_callbacks(const VaultRepo& repo);

// One credential for a request of libgit2, the first of these kinds the
// remote allows: a key of the running SSH agent; a user name and password
// from the credential helpers the configuration names for this URL; the user
// name alone; the system's default credential. The user name is the one in
// the URL, else "git". None when the password kind was chosen but no helper
// gave one (libgit2 then reports the refusal). Throws "no credential
// available for this remote" when the remote allows none of these kinds.
std::optional<CredentialPtr> choose_credential(git_config* config, std::string_view url,
                                               const char* user_from_url, unsigned int allowed);

}  // namespace tessaly::services::vault_repo
