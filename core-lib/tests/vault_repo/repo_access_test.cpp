#include "core-lib/src/services/vault_repo/repo_access.h"

#include <gtest/gtest.h>

#include "core/src/serial/serial.h"
#include "repo_fixture.h"

namespace tessaly::services::vault_repo {
namespace {

namespace fs = std::filesystem;
using testing::git;
using testing::put;
using testing::RepoFixture;

using Paths = std::vector<std::string>;

TEST(CurrentBranch, FreshRepositoryAndDetachedHead) {
  RepoFixture fx;
  VaultRepo repo = open_vault_repo(fx.vault(), std::nullopt);
  EXPECT_EQ(current_branch(repo), "main");
  VaultRepoStatus s = repo_status(repo, 3, 2);
  EXPECT_EQ(s.branch, "main");
  EXPECT_EQ(s.head, std::nullopt);
  EXPECT_EQ(s.remote_url, std::nullopt);
  EXPECT_EQ(s.ahead + s.behind, 0u);
  EXPECT_EQ(s.dirty, 3u);
  EXPECT_EQ(s.conflicts, 2u);

  std::string id = fx.commit_file("a.md", "a\n");
  EXPECT_EQ(current_branch(repo), "main");
  git(fx.vault(), {"checkout", "-q", "--detach"});
  // Detached: no branch at all, never a branch called "HEAD".
  EXPECT_EQ(current_branch(repo), std::nullopt);
  fx.add_remote_branch("HEAD");
  EXPECT_FALSE(find_upstream(repo));
  EXPECT_EQ(repo_status(repo, 0, 0).head, id);
}

TEST(RepoStatus, JsonMembersInFieldOrder) {
  VaultRepoStatus s{.branch = "main", .dirty = 2, .ahead = 1, .head = std::string(40, 'a')};
  EXPECT_EQ(serial::write_json_text(s, {.indent = 0}),
            "{\"branch\":\"main\",\"remote_url\":null,\"dirty\":2,\"ahead\":1,\"behind\":0,"
            "\"conflicts\":0,\"head\":\"" +
                std::string(40, 'a') + "\"}");
}

TEST(FindUpstream, VaultWithoutCommitsPicksWhatTheRemoteHas) {
  struct Case {
    Paths remote;
    std::optional<std::string> picked;
  } cases[] = {
      {{}, std::nullopt},
      {{"develop", "master"}, "master"},
      {{"develop", "feature"}, std::nullopt},
      {{"develop"}, "develop"},
      {{"develop", "main", "master"}, "main"},
      {{"HEAD", "develop"}, "develop"},  // origin/HEAD is not a branch
  };
  for (const auto& c : cases) {
    RepoFixture fx;
    for (const auto& b : c.remote) fx.add_remote_branch(b);
    VaultRepo repo = open_vault_repo(fx.vault(), std::nullopt);
    auto up = find_upstream(repo);
    EXPECT_EQ(up ? std::optional(up->branch) : std::nullopt, c.picked) << c.remote.size();
    if (up) EXPECT_NE(up->commit, nullptr);
  }
  // The local unborn branch wins when the remote has it.
  RepoFixture fx;
  git(fx.vault(), {"symbolic-ref", "HEAD", "refs/heads/develop"});
  fx.add_remote_branch("main");
  fx.add_remote_branch("develop");
  EXPECT_EQ(find_upstream(open_vault_repo(fx.vault(), std::nullopt))->branch, "develop");
}

TEST(FindUpstream, CommittedVaultNeverSwitchesBranch) {
  RepoFixture fx;
  git(fx.vault(), {"checkout", "-q", "-b", "work"});
  fx.commit_file("a.md", "a\n");
  fx.add_remote_branch("main");
  VaultRepo repo = open_vault_repo(fx.vault(), std::nullopt);
  EXPECT_FALSE(find_upstream(repo));
  fx.add_remote_branch("work");
  EXPECT_EQ(find_upstream(repo)->branch, "work");
}

TEST(RepoStatus, AheadBehindAndARedactedRemote) {
  RepoFixture fx;
  fx.add_remote();
  fx.commit_file("a.md", "1\n");
  git(fx.vault(), {"push", "-q", "origin", "main"});
  fs::path other = fx.clone("other");
  fx.commit_file("b.md", "2\n", other);
  git(other, {"push", "-q", "origin", "main"});
  fx.commit_file("c.md", "3\n");
  fx.commit_file("d.md", "4\n");
  git(fx.vault(), {"fetch", "-q", "origin"});
  VaultRepo repo = open_vault_repo(fx.vault(), std::nullopt);
  VaultRepoStatus s = repo_status(repo, 0);
  EXPECT_EQ(s.ahead, 2u);
  EXPECT_EQ(s.behind, 1u);
  EXPECT_EQ(s.remote_url, fx.remote().string());

  git(fx.vault(), {"remote", "set-url", "origin", "https://ann:hunter2@example.org/v.git"});
  EXPECT_EQ(repo_status(repo, 0).remote_url, "https://ann:***@example.org/v.git");
}

TEST(RepoStatus, CountsConflictedPathsOfTheIndex) {
  RepoFixture fx;
  fx.commit_file("a.md", "base\n");
  fx.make_conflict("a.md");
  VaultRepo repo = open_vault_repo(fx.vault(), std::nullopt);
  EXPECT_EQ(repo_status(repo, 5).conflicts, 1u);
}

TEST(ChangedPaths, ListsChangesButNotIgnoredOrLfsFiles) {
  RepoFixture fx;
  put(fx.vault(), ".gitignore", "*.log\n");
  put(fx.vault(), ".gitattributes", "*.bin filter=lfs\n*.raw filter=other\n");
  fx.commit_file("gone.md", "x\n");
  fx.commit_file("edited.md", "x\n");
  fx.commit_file("big.bin", "pointer\n");
  put(fx.vault(), "edited.md", "y\n");
  put(fx.vault(), "big.bin", "changed pointer\n");
  put(fx.vault(), "Notes/people/new.md", "n\n");
  put(fx.vault(), "debug.log", "l\n");
  put(fx.vault(), "photo.raw", "r\n");
  fs::remove(fx.vault() / "gone.md");
  VaultRepo repo = open_vault_repo(fx.vault(), std::nullopt);
  Paths got = changed_paths(repo);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (Paths{".gitattributes", ".gitignore", "Notes/people/new.md", "edited.md",
                        "gone.md", "photo.raw"}));
}

TEST(StatusOfPaths, ExactlyTheGivenFiles) {
  RepoFixture fx;
  put(fx.vault(), ".gitattributes", "*.bin filter=lfs\n");
  fx.commit_file("a.md", "a\n");
  put(fx.vault(), "a.md", "b\n");
  put(fx.vault(), "b.md", "b\n");
  put(fx.vault(), "*.md", "a file with a star in its name\n");
  VaultRepo repo = open_vault_repo(fx.vault(), std::nullopt);
  EXPECT_EQ(status_of_paths(repo, {"a.md"}).changed, Paths{"a.md"});
  // A name with a wildcard names that one file, not a pattern.
  EXPECT_EQ(status_of_paths(repo, {"*.md"}).changed, Paths{"*.md"});
  PathsStatus none = status_of_paths(repo, {});
  EXPECT_TRUE(none.changed.empty());
  EXPECT_EQ(none.conflicts, 0u);
}

TEST(StatusOfPaths, ConflictedLfsFileCountsButIsNotListed) {
  RepoFixture fx;
  fx.commit_file(".gitattributes", "*.bin filter=lfs\n");
  fx.make_conflict("big.bin");
  VaultRepo repo = open_vault_repo(fx.vault(), std::nullopt);
  PathsStatus s = status_of_paths(repo, {"big.bin"});
  EXPECT_TRUE(s.changed.empty());
  EXPECT_EQ(s.conflicts, 1u);
}

TEST(ChangedBetweenCommits, DeletionsAndMovesWithoutRenames) {
  RepoFixture fx;
  fx.commit_file("a.md", "a\n");
  std::string from = fx.commit_file("b.md", "b\n");
  git(fx.vault(), {"rm", "-q", "a.md"});
  git(fx.vault(), {"mv", "b.md", "c.md"});
  git(fx.vault(), {"commit", "-q", "-m", "move"});
  std::string to = git(fx.vault(), {"rev-parse", "HEAD"}).substr(0, 40);
  VaultRepo repo = open_vault_repo(fx.vault(), std::nullopt);
  EXPECT_EQ(changed_between_commits(repo, from, to), (Paths{"a.md", "b.md", "c.md"}));
  EXPECT_THROW(changed_between_commits(repo, from, std::string(40, 'f')), GitError);
}

TEST(RepoPath, JoinsComponentsWithSlashes) {
  EXPECT_EQ(repo_path("Notes/people/Ann.md"), "Notes/people/Ann.md");
  EXPECT_EQ(repo_path("a.md"), "a.md");
  EXPECT_EQ(repo_path("Notes/../x"), "Notes/../x");
  EXPECT_EQ(repo_path(fs::path("bad\xff.md")), "bad\xEF\xBF\xBD.md");
}

TEST(UnreadablePath, FindsTheFileInsideTheVault) {
  struct Case {
    std::string message, vault;
    std::optional<std::string> path;
  } cases[] = {
      {"failed open - 'C:\\vault\\Notes\\a.md': Permission denied", "C:\\vault", "Notes\\a.md"},
      {"failed open - 'C:\\vault\\Notes\\a.md': Access is denied", "C:\\vault", std::nullopt},
      {"failed open - 'D:\\other\\a.md': Permission denied", "C:\\vault", std::nullopt},
      // libgit2's wording on this system.
      {"failed open - '/v/Notes/a.md' is locked: Permission denied", "/v", "Notes/a.md"},
      {"failed open - '/v/Notes/a.md' is locked: Permission denied", "/v/", "Notes/a.md"},
      {"failed open - '/vault2/a.md' is locked: Permission denied", "/vault", std::nullopt},
      {"could not open '/v/a.md': Permission denied", "/v", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(unreadable_path(c.message, c.vault), c.path) << c.message;
}

TEST(IsPathIgnored, BackslashesReadAsSlashes) {
  RepoFixture fx;
  put(fx.vault(), ".gitignore", "Notes/status/\n");
  VaultRepo repo = open_vault_repo(fx.vault(), std::nullopt);
  EXPECT_TRUE(is_path_ignored(repo, "Notes/status/vault.md"));
  EXPECT_TRUE(is_path_ignored(repo, "Notes\\status\\vault.md"));
  EXPECT_FALSE(is_path_ignored(repo, "Notes/a.md"));
}

TEST(RecordCheckoutPath, CollectsPathsAndGoesOn) {
  Paths seen;
  EXPECT_EQ(
      record_checkout_path(GIT_CHECKOUT_NOTIFY_UPDATED, "a.md", nullptr, nullptr, nullptr, &seen),
      0);
  EXPECT_EQ(
      record_checkout_path(GIT_CHECKOUT_NOTIFY_DIRTY, nullptr, nullptr, nullptr, nullptr, &seen),
      0);
  EXPECT_EQ(seen, Paths{"a.md"});
}

}  // namespace
}  // namespace tessaly::services::vault_repo
