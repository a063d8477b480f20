#include "core-lib/src/services/vault_repo/transfer.h"

#include <git2/sys/credential.h>
#include <gtest/gtest.h>

#include "repo_fixture.h"

namespace tessaly::services::vault_repo {
namespace {

namespace fs = std::filesystem;
using testing::error_of;
using testing::git;
using testing::RepoFixture;
using testing::write_script;

std::string rev(const fs::path& dir, const std::string& what) {
  return git(dir, {"rev-parse", what}).substr(0, 40);
}

// Both ways of talking to the remote: the git program and libgit2.
class Transfer : public ::testing::TestWithParam<bool> {
 protected:
  VaultRepo open() {
    return open_vault_repo(fx.vault(),
                           GetParam() ? std::optional<std::string>("git") : std::nullopt,
                           testing::search_path());
  }
  // The vault pushes a first commit, then another clone pushes a second;
  // gives the second.
  std::string remote_moved_on() {
    fx.add_remote();
    fx.commit_file("a.md", "1\n");
    git(fx.vault(), {"push", "-q", "origin", "main"});
    fs::path other = fx.clone("other");
    std::string theirs = fx.commit_file("b.md", "2\n", other);
    git(other, {"push", "-q", "origin", "main"});
    return theirs;
  }
  RepoFixture fx;
};

INSTANTIATE_TEST_SUITE_P(GitProgramOrInProcess, Transfer, ::testing::Bool());

TEST_P(Transfer, FetchBringsTheBranchIntoItsTrackingReference) {
  std::string theirs = remote_moved_on();
  VaultRepo repo = open();
  EXPECT_TRUE(fetch_origin(repo));
  EXPECT_EQ(rev(fx.vault(), "refs/remotes/origin/main"), theirs);
}

TEST_P(Transfer, VaultWithoutCommitsFetchesEveryBranch) {
  fx.add_remote();
  fs::path other = fx.clone("other");
  std::string main_id = fx.commit_file("a.md", "1\n", other);
  git(other, {"push", "-q", "origin", "HEAD:refs/heads/main", "HEAD:refs/heads/develop"});
  VaultRepo repo = open();
  EXPECT_TRUE(fetch_origin(repo));
  EXPECT_EQ(rev(fx.vault(), "refs/remotes/origin/main"), main_id);
  EXPECT_EQ(rev(fx.vault(), "refs/remotes/origin/develop"), main_id);
}

TEST_P(Transfer, NoOriginOrNoBranchContactsNothing) {
  // A remote that would fail if it were contacted.
  git(fx.vault(), {"remote", "add", "backup", (fx.root() / "missing.git").string()});
  fx.commit_file("a.md", "1\n");
  VaultRepo repo = open();
  EXPECT_FALSE(fetch_origin(repo));
  EXPECT_FALSE(push_origin(repo));

  // Detached: no branch, so nothing named "HEAD" is fetched or pushed.
  git(fx.vault(), {"remote", "add", "origin", (fx.root() / "missing.git").string()});
  git(fx.vault(), {"checkout", "-q", "--detach"});
  EXPECT_FALSE(fetch_origin(repo));
  EXPECT_FALSE(push_origin(repo));
}

TEST_P(Transfer, PushSendsTheBranch) {
  fx.add_remote();
  std::string id = fx.commit_file("a.md", "1\n");
  VaultRepo repo = open();
  EXPECT_TRUE(push_origin(repo));
  EXPECT_EQ(rev(fx.remote(), "refs/heads/main"), id);
  EXPECT_EQ(rev(fx.vault(), "refs/remotes/origin/main"), id);
}

TEST(InProcessPush, RecordsWhatTheRemoteNowHolds) {
  RepoFixture fx;
  fx.add_remote();
  // Without a fetch refspec libgit2 moves no tracking reference itself.
  git(fx.vault(), {"config", "--unset", "remote.origin.fetch"});
  std::string id = fx.commit_file("a.md", "1\n");
  VaultRepo repo = open_vault_repo(fx.vault(), std::nullopt);
  EXPECT_TRUE(push_origin(repo));
  EXPECT_EQ(rev(fx.vault(), "refs/remotes/origin/main"), id);
  EXPECT_EQ(git(fx.vault(), {"reflog", "show", "--format=%gs", "refs/remotes/origin/main"}),
            "vault-sync: pushed\n");
}

TEST_P(Transfer, RefusedPushIsAnError) {
  std::string theirs = remote_moved_on();
  fx.commit_file("c.md", "3\n");
  VaultRepo repo = open();
  std::string chain = error_of([&] { push_origin(repo); });
  EXPECT_EQ(chain.rfind("push main to origin: ", 0), 0u) << chain;
  EXPECT_EQ(rev(fx.remote(), "refs/heads/main"), theirs);
}

TEST_P(Transfer, PasswordOfTheRemoteNeverShows) {
  fx.commit_file("a.md", "1\n");
  git(fx.vault(), {"remote", "add", "origin", "https://ann:hunter2@127.0.0.1:1/v.git"});
  VaultRepo repo = open();
  std::string chain = error_of([&] { fetch_origin(repo); });
  EXPECT_EQ(chain.rfind("fetch main from origin: ", 0), 0u) << chain;
  EXPECT_EQ(chain.find("hunter2"), std::string::npos) << chain;
}

TEST(SyncBranch, NameThatCouldBeAnOptionIsRefused) {
  RepoFixture fx;
  fx.add_remote();
  git(fx.vault(), {"symbolic-ref", "HEAD", "refs/heads/-x"});
  VaultRepo repo = open_vault_repo(fx.vault(), "git");
  EXPECT_NE(error_of([&] { fetch_origin(repo); }).find("cannot be synced"), std::string::npos);
}

std::string username_of(git_credential* c) {
  return git_credential_get_username(c);
}

TEST(ChooseCredential, KindsInOrder) {
  init_libgit2();
  struct Case {
    unsigned allowed;
    const char* user;
    git_credential_t type;
    std::string username;
  } cases[] = {
      {GIT_CREDENTIAL_SSH_KEY | GIT_CREDENTIAL_USERNAME, "deploy", GIT_CREDENTIAL_SSH_KEY,
       "deploy"},
      {GIT_CREDENTIAL_SSH_KEY, nullptr, GIT_CREDENTIAL_SSH_KEY, "git"},
      {GIT_CREDENTIAL_USERNAME | GIT_CREDENTIAL_DEFAULT, nullptr, GIT_CREDENTIAL_USERNAME, "git"},
  };
  for (const auto& c : cases) {
    auto got = choose_credential(nullptr, "ssh://host/v", c.user, c.allowed);
    ASSERT_TRUE(got && *got) << c.allowed;
    EXPECT_EQ((*got)->credtype, c.type);
    EXPECT_EQ(username_of(got->get()), c.username);
  }
  auto fallback = choose_credential(nullptr, "https://host/v", nullptr, GIT_CREDENTIAL_DEFAULT);
  EXPECT_EQ((*fallback)->credtype, GIT_CREDENTIAL_DEFAULT);
  EXPECT_EQ(error_of([] { choose_credential(nullptr, "x", nullptr, GIT_CREDENTIAL_SSH_CUSTOM); }),
            "no credential available for this remote");
}

TEST(ChooseCredential, PasswordFromTheConfiguredHelper) {
  RepoFixture fx;
  // The helper checks the request it is given before it answers.
  write_script(
      fx.root() / "helper",
      "[ \"$1\" = get ] || exit 1\n"
      "request=$(cat)\n"
      "[ \"$request\" = \"$(printf 'protocol=https\\nhost=example.org:8443\\nusername=ann')\" ] "
      "|| exit 1\n"
      "printf 'username=ann\\npassword=s3cret\\n'");
  git(fx.vault(), {"config", "credential.helper", ""});
  git(fx.vault(), {"config", "--add", "credential.https://other.org.helper", "!exit 1; "});
  git(fx.vault(), {"config", "--add", "credential.helper", (fx.root() / "helper").string()});
  VaultRepo repo = open_vault_repo(fx.vault(), std::nullopt);
  git_config* config = nullptr;
  ASSERT_EQ(git_repository_config_snapshot(&config, repo.repo()), 0);
  ConfigPtr owned(config);
  auto got = choose_credential(config, "https://ann@example.org:8443/v.git", "ann",
                               GIT_CREDENTIAL_USERPASS_PLAINTEXT | GIT_CREDENTIAL_DEFAULT);
  ASSERT_TRUE(got && *got);
  auto* plain = reinterpret_cast<git_credential_userpass_plaintext*>(got->get());
  EXPECT_EQ(std::string(plain->username), "ann");
  EXPECT_EQ(std::string(plain->password), "s3cret");
  // Another user: the helper refuses, nobody else answers.
  EXPECT_FALSE(choose_credential(config, "https://bob@example.org:8443/v.git", "bob",
                                 GIT_CREDENTIAL_USERPASS_PLAINTEXT));
}

TEST(RemoteCallbacks, GiveUpAfterAFewAsksForTheSameUrl) {
  RepoFixture fx;
  VaultRepo repo = open_vault_repo(fx.vault(), std::nullopt);
  RemoteCallbacks callbacks = remote_callbacks(repo);
  const git_remote_callbacks& cb = callbacks.get();
  const char* url = "https://ann:hunter2@example.org/v.git";
  for (int i = 0; i < kCredentialAsks; ++i) {
    git_credential* out = nullptr;
    ASSERT_EQ(cb.credentials(&out, url, nullptr, GIT_CREDENTIAL_USERNAME, cb.payload), 0) << i;
    git_credential_free(out);
  }
  git_credential* out = nullptr;
  EXPECT_LT(cb.credentials(&out, url, nullptr, GIT_CREDENTIAL_USERNAME, cb.payload), 0);
  std::string message = git_error_last()->message;
  EXPECT_NE(message.find("gave up after 3 tries"), std::string::npos);
  EXPECT_EQ(message.find("hunter2"), std::string::npos);
  // Another URL has its own count.
  EXPECT_EQ(cb.credentials(&out, "ssh://host/v", nullptr, GIT_CREDENTIAL_USERNAME, cb.payload), 0);
  git_credential_free(out);
}

TEST(RemoteCallbacks, RefusalReportedOnlyToTheCallbackIsKept) {
  RepoFixture fx;
  VaultRepo repo = open_vault_repo(fx.vault(), std::nullopt);
  RemoteCallbacks callbacks = remote_callbacks(repo);
  git_remote_callbacks cb = callbacks.for_push();
  EXPECT_EQ(cb.push_update_reference("refs/heads/main", nullptr, cb.payload), 0);
  EXPECT_FALSE(callbacks.push_refusal());
  EXPECT_EQ(cb.push_update_reference("refs/heads/main", "pre-receive hook declined", cb.payload),
            0);
  EXPECT_EQ(callbacks.push_refusal(), "refs/heads/main was refused: pre-receive hook declined");
}

}  // namespace
}  // namespace tessaly::services::vault_repo
