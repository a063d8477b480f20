// Real repositories for the vault repository tests: a vault made with the
// git program in a temporary folder, local bare remotes, clones, and the
// real git run the way a person would.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace tessaly::services::vault_repo::testing {

// Runs the real git in `dir` with a fixed identity and no global or system
// configuration; gives its standard output; fails the test (throws) when
// git fails.
std::string git(const std::filesystem::path& dir, const std::vector<std::string>& args);
// The same, giving git's exit code instead of failing.
int git_status(const std::filesystem::path& dir, const std::vector<std::string>& args);

// The chain of the Error that `f` throws; "(no error)" when it throws none.
std::string error_of(const std::function<void()>& f);

// Writes `content` to `dir/rel`, creating folders.
void put(const std::filesystem::path& dir, const std::string& rel, const std::string& content);

// This test process's PATH (empty when unset), which handles that run git
// are given as the engine gives them its own.
std::string search_path();

// Writes an executable shell script standing in for git at `path`.
void write_script(const std::filesystem::path& path, const std::string& body);

// A temporary folder holding a vault "vault" made with `git init -b main`
// and, when asked, a bare remote "remote.git" named origin.
class RepoFixture {
 public:
  RepoFixture();
  const std::filesystem::path& root() const { return dir_.path(); }
  std::filesystem::path vault() const { return dir_ / "vault"; }
  std::filesystem::path remote() const { return dir_ / "remote.git"; }
  // Makes the bare remote and adds it as origin.
  void add_remote();
  // Commits `content` at `rel` with the git program; gives the commit id.
  std::string commit_file(const std::string& rel, const std::string& content,
                          const std::filesystem::path& in = {});
  // A clone of the remote at root()/<name>.
  std::filesystem::path clone(const std::string& name);
  // Leaves `rel` conflicted in the vault's index: two branches change it
  // and the merge stops. The vault must have a commit.
  void make_conflict(const std::string& rel);
  // Makes refs/remotes/origin/<name> point at a new commit of an empty tree
  // (HEAD and the branch stay as they are).
  void add_remote_branch(const std::string& name);

 private:
  tessaly::testing::TempDir dir_;
};

}  // namespace tessaly::services::vault_repo::testing
