#include "core-lib/src/services/vault_repo/vault_repo.h"

#include <gtest/gtest.h>

#include "core-lib/src/services/vault_repo/redact.h"
#include "repo_fixture.h"

namespace tessaly::services::vault_repo {
namespace {

namespace fs = std::filesystem;
using testing::git;
using testing::RepoFixture;

TEST(OpenVaultRepo, MakesARepositoryOnceThenOpensIt) {
  tessaly::testing::TempDir dir;
  fs::path vault = dir / "deep/new vault";
  {
    VaultRepo repo = open_vault_repo(vault, std::nullopt);
    EXPECT_EQ(repo.vault(), vault);
    EXPECT_FALSE(repo.git());
    EXPECT_TRUE(fs::is_directory(vault / ".git"));
    EXPECT_TRUE(repo.unreadable_paths().empty());
    repo.add_unreadable("Notes/a.md");
    EXPECT_TRUE(repo.is_unreadable("Notes/a.md"));
  }
  tessaly::testing::write_file(vault / ".git/marker", "kept");
  VaultRepo again = open_vault_repo(vault, "git", testing::search_path());
  EXPECT_EQ(again.git(), "git");
  EXPECT_TRUE(fs::exists(vault / ".git/marker"));  // opened, not made anew
  EXPECT_TRUE(again.unreadable_paths().empty());   // a new handle starts empty
}

TEST(OpenVaultRepo, VaultInsideAnotherRepositoryGetsItsOwn) {
  RepoFixture fx;
  fs::path inner = fx.vault() / "sub";
  fs::create_directories(inner);
  VaultRepo repo = open_vault_repo(inner, std::nullopt);
  EXPECT_TRUE(fs::is_directory(inner / ".git"));
  EXPECT_EQ(fs::path(git_repository_workdir(repo.repo())), inner / "");
}

TEST(OpenVaultRepo, InitialisationFailureNamesTheFolder) {
  tessaly::testing::TempDir dir;
  tessaly::testing::write_file(dir / "file", "x");
  try {
    open_vault_repo(dir / "file/vault", std::nullopt);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "cannot init a repository at " + (dir / "file/vault").string());
    EXPECT_GT(e.messages().size(), 1u);
  }
}

TEST(RedactCredentials, PasswordsAndTokensNeverShow) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"https://ann:hunter2@example.org/v.git", "https://ann:***@example.org/v.git"},
      {"fetch from 'https://ghp_abc123@github.com/a/b.git' failed",
       "fetch from 'https://***@github.com/a/b.git' failed"},
      {"ssh://git@example.org/v.git", "ssh://git@example.org/v.git"},
      {"ssh://deploy:pw@example.org:22/v", "ssh://deploy:***@example.org:22/v"},
      {"git@github.com:a/b.git", "git@github.com:a/b.git"},
      {"https://example.org/v.git and http://u:p@x/ y",
       "https://example.org/v.git and http://u:***@x/ y"},
      {"https://a:p@ss@host/x", "https://a:***@host/x"},
      {"no url here", "no url here"},
      {"mail me@home, see https://x.org/a@b", "mail me@home, see https://x.org/a@b"},
  };
  for (const auto& c : cases) EXPECT_EQ(redact_credentials(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace tessaly::services::vault_repo
