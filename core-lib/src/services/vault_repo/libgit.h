// The vault repository layer's use of libgit2: starting the library once per
// process, owning its objects, and turning its failures into errors.
//
// libgit2 reports a failure as a negative return code with a thread-local
// message; `check` turns that into a GitError carrying both, with any
// password or token of a remote URL taken out of the message.
#pragma once

#include <git2.h>

#include <memory>
#include <string>

#include "core/src/error.h"

namespace tessaly::services::vault_repo {

// Starts libgit2 for this process; later calls do nothing. Thread-safe.
// Every operation of this layer that makes a handle calls it first.
void init_libgit2();

// A libgit2 failure: its return code (GIT_ENOTFOUND, GIT_ENONFASTFORWARD,
// ...) and its message.
class GitError : public Error {
 public:
  GitError(int code, std::string message) : Error(std::move(message)), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// Returns `rc` when it is not negative; otherwise throws GitError with
// libgit2's last message for this thread (redacted), or a generic one.
int check(int rc);

// The message libgit2 left for this thread's last failure, redacted; a
// generic text when there is none.
std::string last_git_message(int rc);

template <class T, void (*Free)(T*)>
struct GitFree {
  void operator()(T* p) const {
    if (p != nullptr) Free(p);
  }
};

using RepoPtr = std::unique_ptr<git_repository, GitFree<git_repository, git_repository_free>>;
using ReferencePtr = std::unique_ptr<git_reference, GitFree<git_reference, git_reference_free>>;
using IndexPtr = std::unique_ptr<git_index, GitFree<git_index, git_index_free>>;
using ConfigPtr = std::unique_ptr<git_config, GitFree<git_config, git_config_free>>;
using RemotePtr = std::unique_ptr<git_remote, GitFree<git_remote, git_remote_free>>;
using ObjectPtr = std::unique_ptr<git_object, GitFree<git_object, git_object_free>>;
using CommitPtr = std::unique_ptr<git_commit, GitFree<git_commit, git_commit_free>>;
using TreePtr = std::unique_ptr<git_tree, GitFree<git_tree, git_tree_free>>;
using AnnotatedCommitPtr =
    std::unique_ptr<git_annotated_commit, GitFree<git_annotated_commit, git_annotated_commit_free>>;
using StatusListPtr =
    std::unique_ptr<git_status_list, GitFree<git_status_list, git_status_list_free>>;
using DiffPtr = std::unique_ptr<git_diff, GitFree<git_diff, git_diff_free>>;
using SignaturePtr = std::unique_ptr<git_signature, GitFree<git_signature, git_signature_free>>;
using ReferenceIteratorPtr =
    std::unique_ptr<git_reference_iterator,
                    GitFree<git_reference_iterator, git_reference_iterator_free>>;
using BlobPtr = std::unique_ptr<git_blob, GitFree<git_blob, git_blob_free>>;

// A git_buf's text, the buffer then freed.
std::string take_buf(git_buf& buf);

// The commit identity of every commit the engine makes: the edition id and
// " daemon" as name, a fixed local address as e-mail, the time of the
// process clock (UTC).
SignaturePtr engine_signature();

// The id as 40 lowercase hexadecimal digits.
std::string oid_hex(const git_oid& id);

}  // namespace tessaly::services::vault_repo
