// Moving the branch to a pulled commit and bringing git's index and the
// vault's working files along, without ever overwriting a file that changed
// since the last commit. Files the app regenerates that stand in the way are
// put back from the last commit first; anything else in the way stops the
// move with UpdateBlocked, which names each file, before anything moved.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core-lib/src/services/vault_repo/vault_repo.h"
#include "core/src/error.h"

namespace tessaly::services::vault_repo {

// Files changed since the last commit stand in the way of a pull. Its
// message: "{n} file(s) changed since the last commit are in the way of the
// pull; nothing was moved: {detail}".
class UpdateBlocked : public Error {
 public:
  UpdateBlocked(std::vector<std::filesystem::path> paths, std::string detail);
  // Every file in the way, vault-relative, each once, in the order found.
  const std::vector<std::filesystem::path>& paths() const { return paths_; }
  // libgit2's checkout error, or the whole error text of git's read-tree.
  const std::string& detail() const { return detail_; }

 private:
  std::vector<std::filesystem::path> paths_;
  std::string detail_;
};

// Moves `reference` (a full name, "refs/heads/main") from commit `old_id` to
// `new_id` (hexadecimal) with the reflog `message`, bringing the index and
// the working tree to `new_id`: in-process with libgit2, or with the handle's
// git program when it has one. HEAD must still be `old_id`, else Error
// "HEAD moved during the sync; nothing was moved". When the reference
// cannot be moved after the files were, the files are put back to `old_id`.
// Throws UpdateBlocked, Error "the files could not be updated; nothing was
// moved" over the checkout's or read-tree's error, or the error of a step.
void move_branch(const VaultRepo& repo, const std::string& reference, const std::string& old_id,
                 const std::string& new_id, const std::string& message);

// Puts every path back from HEAD (or deletes it when HEAD lacks it) when
// every one is a file the app regenerates and none is a Git LFS file; true
// then. False, with nothing touched, for an empty list or any other file.
// Throws the error of resolving HEAD or of a checkout.
bool put_back_regenerated(const VaultRepo& repo, const std::vector<std::filesystem::path>& paths);

// Puts each path back as HEAD holds it (a forced checkout of that one path
// into the index and the working tree), or deletes the file when HEAD lacks
// the path (a failure to delete is ignored). Throws the error of resolving
// HEAD or of a checkout.
void restore_from_head(const VaultRepo& repo, const std::vector<std::filesystem::path>& paths);

// The files git's error text names as in the way: "Entry '<path>' ...",
// "... working tree file '<path>' ...", or a line that begins with a tab;
// each once.
std::vector<std::filesystem::path> paths_in_git_error(std::string_view text);

}  // namespace tessaly::services::vault_repo
