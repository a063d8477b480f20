#include "core-lib/src/services/vault_repo/git_runner.h"

#include <gtest/gtest.h>

#include "core-lib/src/services/vault_repo/git_probe.h"
#include "core/src/clock.h"
#include "repo_fixture.h"

namespace tessaly::services::vault_repo {
namespace {

using testing::error_of;
using testing::git;
using testing::RepoFixture;
using testing::write_script;

// A vault whose git is a stand-in script.
struct StandIn {
  RepoFixture fx;
  VaultRepo repo;
  explicit StandIn(const std::string& body, std::string path = testing::search_path())
      : repo(open_vault_repo(fx.vault(), (fx.root() / "fake-git").string(), std::move(path))) {
    write_script(fx.root() / "fake-git", body);
  }
};

TEST(GitProbe, FindsGitAndRefusesWhatDoesNotRun) {
  EXPECT_EQ(probe_git_command("git"), "git");
  EXPECT_EQ(git_command(), "git");  // this machine has git
  EXPECT_EQ(probe_git_command("tessaly-no-such-git"), std::nullopt);
  tessaly::testing::TempDir dir;
  write_script(dir / "failing-git", "exit 1");
  EXPECT_EQ(probe_git_command((dir / "failing-git").string()), std::nullopt);
  write_script(dir / "working-git", "echo 'git version 9'");
  EXPECT_EQ(probe_git_command((dir / "working-git").string()), (dir / "working-git").string());
}

TEST(FileContext, NamesTheFileOverTheCause) {
  std::string chain = error_of([] {
    with_reading_context([]() -> std::string { throw std::runtime_error("No such file"); },
                         "Notes/a.md");
  });
  EXPECT_EQ(chain, "reading Notes/a.md: No such file");
  chain = error_of(
      [] { with_writing_context([] { throw std::runtime_error("disk full"); }, "/v/b.md"); });
  EXPECT_EQ(chain, "writing /v/b.md: disk full");
  EXPECT_EQ(with_reading_context([] { return std::string("text"); }, "x"), "text");
}

TEST(RunGit, WithoutGitNothingStarts) {
  RepoFixture fx;
  VaultRepo repo = open_vault_repo(fx.vault(), std::nullopt);
  EXPECT_EQ(error_of([&] { run_git(repo, {"status"}); }), "no git command on this Mac");
}

TEST(RunGit, RealGitRunsInsideTheVault) {
  RepoFixture fx;
  VaultRepo repo = open_vault_repo(fx.vault(), "git", testing::search_path());
  EXPECT_EQ(run_git(repo, {"rev-parse", "--is-inside-work-tree"}), "true\n");
  EXPECT_EQ(run_git(repo, {"symbolic-ref", "HEAD"}), "refs/heads/main\n");
}

TEST(RunGit, OutcomesOfTheStandIn) {
  struct Case {
    std::string body;
    std::vector<std::string> args;
    std::string out_or_error;
  } cases[] = {
      // Failure: the caller's arguments (without -C and the vault), then the
      // trimmed error text.
      {"printf '  fatal: bad revision\\n' >&2; exit 128",
       {"read-tree", "-m", "-u", "A", "B"},
       "error: git read-tree -m -u A B: fatal: bad revision"},
      // Success: error text is dropped.
      {"printf 'warning: x' >&2; printf 'out'", {"fetch"}, "out"},
      // Output that is not UTF-8 gives empty text.
      {"printf '\\377abc'", {"diff"}, ""},
      // -C and the vault folder come first, then the arguments in order.
      {"printf '%s|' \"$@\"", {"diff", "--name-only", "-z"}, "-C|<vault>|diff|--name-only|-z|"},
      // A password in a remote URL is never repeated.
      {"echo \"fatal: unable to access 'https://ann:hunter2@example.org/v.git/'\" >&2; exit 128",
       {"fetch", "--quiet", "origin"},
       "error: git fetch --quiet origin: fatal: unable to access "
       "'https://ann:***@example.org/v.git/'"},
  };
  for (const auto& c : cases) {
    StandIn s(c.body);
    std::string expected = c.out_or_error;
    auto at = expected.find("<vault>");
    if (at != std::string::npos) expected.replace(at, 7, s.fx.vault().string());
    std::string got;
    try {
      got = run_git(s.repo, c.args);
    } catch (const Error& e) {
      got = "error: " + e.chain();
    }
    EXPECT_EQ(got, expected) << c.body;
  }
}

TEST(RunGit, ChildEnvironmentIsFixed) {
  tessaly::testing::ScopedEnv prompt("GIT_TERMINAL_PROMPT", "1");
  tessaly::testing::ScopedEnv lfs("GIT_LFS_SKIP_PUSH_LOCK_VERIFY", std::nullopt);
  StandIn s("printf '%s %s' \"$GIT_TERMINAL_PROMPT\" \"$GIT_LFS_SKIP_PUSH_LOCK_VERIFY\"");
  EXPECT_EQ(run_git(s.repo, {"push"}), "0 1");
}

// git and the helpers it runs (git-lfs, credential programs, ssh) are found
// along the PATH the engine was started with, even an empty one, and not
// along whatever the process environment holds when git runs.
TEST(RunGit, ChildSearchesTheEnginesPath) {
  for (std::string start : {"/opt/tools:/usr/bin:/bin", ""}) {
    StandIn s("printf '[%s]' \"${PATH-unset}\"", start);
    tessaly::testing::ScopedEnv path("PATH", "/changed/since/start");
    EXPECT_EQ(run_git(s.repo, {"fetch"}), "[" + start + "]");
  }
}

TEST(RunGit, ProgramThatCannotStart) {
  RepoFixture fx;
  VaultRepo repo = open_vault_repo(fx.vault(), "/no/such/git");
  EXPECT_EQ(error_of([&] { run_git(repo, {"status"}); }).rfind("cannot run /no/such/git: ", 0), 0u);
}

// A clock that moves a minute on every look, so a hanging git passes the
// limit after a few looks instead of after five minutes.
class JumpingClock final : public Clock {
 public:
  std::chrono::system_clock::time_point now() const override { return {}; }
  std::chrono::steady_clock::time_point steady_now() const override {
    return std::chrono::steady_clock::time_point{} + std::chrono::minutes(looks_++);
  }
  mutable std::atomic<int> looks_{0};
};

TEST(RunGit, HangingGitIsStoppedAfterTheLimit) {
  JumpingClock jumping;
  ScopedClock scoped(jumping);
  StandIn s("sleep 600");
  EXPECT_EQ(error_of([&] {
              run_git(s.repo, {"fetch", "--quiet"});
            }),
            "git fetch --quiet took longer than 300s and was stopped");
  // Stopped only once more than five minutes had passed on the clock.
  EXPECT_GE(jumping.looks_.load(), 7);
}

TEST(IsSafeRevision, RefusesWhatGitCouldReadAsSomethingElse) {
  for (std::string ok : {"main", "0123abcd", "refs/heads/main", "feature/x-1"}) {
    EXPECT_TRUE(is_safe_revision(ok)) << ok;
  }
  for (std::string bad : {"", "-x", "--upload-pack=evil", "a..b", "main@{1}", "a b", "a:b", "x^",
                          "x~1", "a*", "a\nb"}) {
    EXPECT_FALSE(is_safe_revision(bad)) << bad;
  }
}

}  // namespace
}  // namespace tessaly::services::vault_repo
