#include "core-lib/src/services/vault_repo/commit.h"

#include <gtest/gtest.h>
#include <sys/wait.h>  // layer-check: allow os (a process of its own for a closed gate)
#include <unistd.h>    // layer-check: allow os (a process of its own for a closed gate)

#include <cstdio>

#include "core-lib/src/services/vault_repo/repo_access.h"
#include "core/src/exit_gate.h"
#include "core/src/log.h"
#include "repo_fixture.h"

namespace tessaly::services::vault_repo {
namespace {

namespace fs = std::filesystem;
using testing::git;
using testing::put;
using testing::RepoFixture;
using Paths = std::vector<std::string>;

std::string head_of(const fs::path& vault) {
  return git(vault, {"rev-parse", "HEAD"}).substr(0, 40);
}

TEST(CommitPaths, FirstCommitOnAnUnbornBranch) {
  RepoFixture fx;
  put(fx.vault(), "Notes/a.md", "a\n");
  put(fx.vault(), "Registry/ann/x.md", "x\n");
  put(fx.vault(), "other.md", "o\n");
  VaultRepo repo = open_vault_repo(fx.vault(), std::nullopt);
  auto result = commit_paths(repo, {"Notes/a.md", "Registry/ann/x.md"});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->id, head_of(fx.vault()));
  EXPECT_EQ(result->staged, (Paths{"Notes/a.md", "Registry/ann/x.md"}));
  EXPECT_EQ(git(fx.vault(), {"log", "--format=%an|%cn|%P|%s"}),
            "tallowin daemon|tallowin daemon||vault-sync: 2 file(s) — 1 in Registry, 1 in Notes\n");
  // Only the given paths were staged.
  EXPECT_EQ(git(fx.vault(), {"ls-files"}), "Notes/a.md\nRegistry/ann/x.md\n");
}

TEST(CommitPaths, NothingToCommit) {
  RepoFixture fx;
  put(fx.vault(), ".gitattributes", "*.bin filter=lfs\n");
  put(fx.vault(), "big.bin", "pointer\n");
  VaultRepo repo = open_vault_repo(fx.vault(), std::nullopt);
  EXPECT_FALSE(commit_paths(repo, {}));
  EXPECT_FALSE(commit_paths(repo, {"big.bin"}));
  EXPECT_FALSE(fs::exists(fx.vault() / ".git/index"));  // no index was opened

  // Staged earlier, undone since: HEAD's tree again, so no commit.
  fx.commit_file("a.md", "a\n");
  std::string before = head_of(fx.vault());
  put(fx.vault(), "a.md", "b\n");
  git(fx.vault(), {"add", "a.md"});
  put(fx.vault(), "a.md", "a\n");
  EXPECT_FALSE(commit_paths(repo, {"a.md"}));
  EXPECT_EQ(head_of(fx.vault()), before);
  EXPECT_EQ(git(fx.vault(), {"status", "--porcelain"}), "?? .gitattributes\n?? big.bin\n");
}

TEST(CommitPaths, DeletedFileLeavesTheIndex) {
  RepoFixture fx;
  std::string parent = fx.commit_file("gone.md", "x\n");
  fs::remove(fx.vault() / "gone.md");
  VaultRepo repo = open_vault_repo(fx.vault(), std::nullopt);
  auto result = commit_paths(repo, {"gone.md"});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->staged, Paths{"gone.md"});
  EXPECT_EQ(git(fx.vault(), {"ls-files"}), "");
  EXPECT_EQ(git(fx.vault(), {"log", "-1", "--format=%P|%s"}),
            parent + "|vault-sync: 1 file(s) — 1 elsewhere\n");
}

TEST(CommitPaths, ConflictStopsEverything) {
  RepoFixture fx;
  fx.commit_file("c.md", "base\n");
  fx.make_conflict("c.md");
  Paths paths{"c.md"};
  for (int i = 0; i < 9; ++i) {
    put(fx.vault(), "f" + std::to_string(i) + ".md", "x\n");
    paths.push_back("f" + std::to_string(i) + ".md");
  }
  std::string before = head_of(fx.vault());
  VaultRepo repo = open_vault_repo(fx.vault(), std::nullopt);
  try {
    commit_paths(repo, paths);
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.chain(), "1 conflicted file(s) among the changed paths");
  }
  EXPECT_EQ(head_of(fx.vault()), before);
  EXPECT_EQ(git(fx.vault(), {"ls-files", "f0.md"}), "");
}

TEST(CommitPaths, FileThatCannotBeAddedIsLeftOutOnceAndForAll) {
  RepoFixture fx;
  // libgit2 refuses to add a file whose line endings the safe-CRLF check
  // would change: a file it cannot take, whatever the permissions (tests run
  // as root).
  git(fx.vault(), {"config", "core.autocrlf", "input"});
  git(fx.vault(), {"config", "core.safecrlf", "true"});
  put(fx.vault(), "bad.md", "one\r\ntwo\n");
  put(fx.vault(), "good.md", "fine\n");
  VaultRepo repo = open_vault_repo(fx.vault(), std::nullopt);
  log::Capture capture;
  auto result = commit_paths(repo, {"bad.md", "good.md"});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->staged, Paths{"good.md"});
  auto warnings = capture.find(spdlog::level::warn, "vault-sync: cannot read ");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].message.find((fx.vault() / "bad.md").string()), std::string::npos);
  EXPECT_NE(warnings[0].message.find("left out of every commit until it is readable or ignored"),
            std::string::npos);
  EXPECT_TRUE(repo.is_unreadable("bad.md"));

  // Readable again, but this handle keeps leaving it out, without a warning.
  put(fx.vault(), "bad.md", "one\ntwo\n");
  EXPECT_FALSE(commit_paths(repo, {"bad.md"}));
  EXPECT_EQ(capture.find(spdlog::level::warn, "vault-sync: cannot read ").size(), 1u);
  // A new handle starts afresh.
  VaultRepo fresh = open_vault_repo(fx.vault(), std::nullopt);
  EXPECT_EQ(commit_paths(fresh, {"bad.md"})->staged, Paths{"bad.md"});
}

TEST(SyncCommitMessage, CountsByFirstComponent) {
  struct Case {
    Paths paths;
    std::string message;
  } cases[] = {
      {{}, "vault-sync: no files"},
      {{"Registry/a.md", "Registry/b/c.md", "Notes/x.md", "top.md", "Notesy/y.md"},
       "vault-sync: 5 file(s) — 2 in Registry, 1 in Notes, 2 elsewhere"},
      {{"Notes/x.md"}, "vault-sync: 1 file(s) — 1 in Notes"},
      {{"Registry"}, "vault-sync: 1 file(s) — 1 in Registry"},
  };
  for (const auto& c : cases) EXPECT_EQ(sync_commit_message(c.paths), c.message);
}

}  // namespace
}  // namespace tessaly::services::vault_repo

// ---- the engine's exit during a commit

namespace tessaly::services::vault_repo {
namespace {

// What an exit that cuts a commit short would leave: its lock files. The
// pass a commit holds names them, so the shutdown can remove them.
TEST(IndexWritePass, NamesTheLockFilesACutCommitWouldLeave) {
  testing::RepoFixture fx;
  fx.commit_file("a.md", "a\n");
  VaultRepo repo = open_vault_repo(fx.vault(), std::nullopt);
  const auto branch = current_branch(repo);
  ASSERT_TRUE(branch);
  const fs::path git_dir = fx.vault() / ".git";
  const std::vector<fs::path> locks = {git_dir / "index.lock", git_dir / "HEAD.lock",
                                       git_dir / "refs/heads" / (*branch + ".lock")};
  {
    auto pass = index_write_pass(repo);
    for (const auto& l : locks) testing::put(l.parent_path(), l.filename().string(), "");
    exit_gate().remove_leftovers();
    for (const auto& l : locks) EXPECT_FALSE(fs::exists(l)) << l;
  }
  // Once the write is over, an index.lock is somebody else's (a git command
  // the person runs): never removed.
  testing::put(git_dir, "index.lock", "");
  exit_gate().remove_leftovers();
  EXPECT_TRUE(fs::exists(git_dir / "index.lock"));
}

// In a forked process, since the gate stays closed once closed.
TEST(CommitPaths, NoCommitStartsOnceTheEngineShutsDown) {
  testing::RepoFixture fx;
  const std::string before = fx.commit_file("a.md", "a\n");
  testing::put(fx.vault(), "a.md", "b\n");
  std::fflush(nullptr);
  const pid_t child = ::fork();  // layer-check: allow os (the gate of a process of its own)
  if (child == 0) {
    VaultRepo repo = open_vault_repo(fx.vault(), std::nullopt);
    exit_gate().close();
    int failures = 0;
    try {
      commit_paths(repo, {"a.md"});
      failures |= 1;
    } catch (const Error& e) {
      if (std::string(e.what()) !=
          "the engine is shutting down: the change is left for its next start") {
        failures |= 2;
      }
    }
    if (fs::exists(fx.vault() / ".git/index.lock")) failures |= 4;
    ::_exit(failures);  // layer-check: allow os (the child's verdict)
  }
  int status = 0;
  ::waitpid(child, &status, 0);  // layer-check: allow os (the child's verdict)
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Nothing lost: the change waits in the working tree for the next start.
  EXPECT_EQ(head_of(fx.vault()), before);
  EXPECT_EQ(git(fx.vault(), {"status", "--porcelain"}), " M a.md\n");
}

}  // namespace
}  // namespace tessaly::services::vault_repo
