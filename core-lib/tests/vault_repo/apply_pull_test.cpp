// Applying a fetched branch on real repositories: this Mac, the other Mac
// and a new Mac that never committed share a bare remote.
#include "core-lib/src/services/vault_repo/apply_pull.h"

#include <gtest/gtest.h>

#include "core-lib/src/services/vault_repo/branch_move.h"
#include "core/src/log.h"
#include "two_macs.h"

namespace tessaly::services::vault_repo {
namespace {

namespace fs = std::filesystem;
using testing::git;
using testing::kIndex;
using testing::kJournal;
using testing::put;
using testing::TwoMacs;

std::string last_subject(const fs::path& dir, const std::string& rev) {
  return git(dir, {"log", "-1", "--format=%s", rev});
}

TEST(ApplyPull, NothingToFollowAndNothingNew) {
  testing::RepoFixture alone;
  alone.commit_file("a.md", "a\n");
  EXPECT_EQ(apply_pull(open_vault_repo(alone.vault(), std::nullopt)),
            PullOutcome(pull::NoUpstream{}));

  TwoMacs macs;
  macs.fetch_here();
  const std::string head = macs.head_here();
  EXPECT_EQ(apply_pull(macs.open_here()), PullOutcome(pull::UpToDate{}));
  EXPECT_EQ(macs.head_here(), head);
}

TEST(ApplyPull, FastForwardsWhenOnlyTheOtherMacMoved) {
  TwoMacs macs;
  const std::string theirs = macs.commit_there(kJournal, "day two\n");
  macs.fetch_here();
  EXPECT_EQ(apply_pull(macs.open_here()), PullOutcome(pull::FastForwarded{theirs}));
  EXPECT_EQ(macs.head_here(), theirs);
  EXPECT_EQ(macs.read_here(kJournal), "day two\n");
  EXPECT_EQ(git(macs.here(), {"reflog", "-1", "--format=%gs", "main"}),
            "vault-sync: fast-forward\n");
}

TEST(ApplyPull, NewMacAdoptsTheRemoteBranchKeepingACopyOfItsOwnFiles) {
  TwoMacs macs;
  const fs::path mac = macs.new_mac();
  const std::string remote = macs.remote_head();
  put(mac, kJournal, "my own words\n");  // differs from the remote's
  put(mac, kIndex, "index one\n");       // the same as the remote's
  put(mac, "Notes/mine.md", "only here\n");
  log::Capture logs;
  EXPECT_EQ(apply_pull(open_vault_repo(mac, std::nullopt)),
            PullOutcome(pull::FastForwarded{remote}));
  EXPECT_EQ(git(mac, {"rev-parse", "refs/heads/main"}), remote + "\n");
  EXPECT_EQ(git(mac, {"symbolic-ref", "HEAD"}), "refs/heads/main\n");
  EXPECT_EQ(git(mac, {"reflog", "-1", "--format=%gs", "main"}),
            "vault-sync: adopt remote branch\n");
  EXPECT_EQ(tessaly::testing::read_file(mac / kJournal), "day one\n");
  EXPECT_EQ(tessaly::testing::read_file(mac / "Sync conflicts" / kJournal), "my own words\n");
  EXPECT_FALSE(fs::exists(mac / "Sync conflicts" / kIndex));
  EXPECT_EQ(tessaly::testing::read_file(mac / "Notes/mine.md"), "only here\n");
  const auto warnings = logs.find(spdlog::level::warn, "vault-sync: ");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(
      warnings[0].message,
      "vault-sync: Notes/journal.md — this Mac's copy saved as Sync conflicts/Notes/journal.md; "
      "the remote's adopted");
}

TEST(ApplyPull, AdoptionThatCannotKeepACopyIsBlockedAndMovesNothing) {
  TwoMacs macs;
  const fs::path mac = macs.new_mac();
  put(mac, kJournal, "my own words\n");
  put(mac, "Sync conflicts/Notes/journal.md", "an older copy\n");
  put(mac, "Notes/life", "a file where the remote has a folder\n");
  try {
    apply_pull(open_vault_repo(mac, std::nullopt));
    FAIL() << "adopted";
  } catch (const UpdateBlocked& e) {
    std::vector<std::string> got;
    for (const auto& p : e.paths()) got.push_back(p.generic_string());
    EXPECT_EQ(got, (std::vector<std::string>{kJournal, "Notes/life"}));
  }
  EXPECT_NE(testing::git_status(mac, {"rev-parse", "--verify", "-q", "HEAD"}), 0);
  EXPECT_EQ(tessaly::testing::read_file(mac / kJournal), "my own words\n");
  EXPECT_EQ(tessaly::testing::read_file(mac / "Sync conflicts" / kJournal), "an older copy\n");
  EXPECT_EQ(tessaly::testing::read_file(mac / "Notes/life"),
            "a file where the remote has a folder\n");
  EXPECT_FALSE(fs::exists(mac / "Sync conflicts/Notes/life"));
}

TEST(ApplyPull, PersonsEditInTheWayIsCommittedThenMerged) {
  // In-process, and with the git program (whose read-tree may name only the
  // first file in the way).
  for (std::optional<std::string> program :
       {std::optional<std::string>(), std::optional<std::string>("git")}) {
    SCOPED_TRACE(program ? "with git" : "in-process");
    TwoMacs macs;
    macs.commit_there(kJournal, "their day\n");
    macs.commit_there(kIndex, "index two\n");
    macs.fetch_here();
    macs.write_here(kJournal, "my own words\n");
    macs.write_here(kIndex, "index rewritten here\n");
    log::Capture logs;
    PullOutcome outcome = apply_pull(macs.open_here(program));
    ASSERT_TRUE(std::holds_alternative<pull::Merged>(outcome));
    EXPECT_EQ(std::get<pull::Merged>(outcome).commit, macs.head_here());
    const auto cleared = logs.find(spdlog::level::info, "cleared");
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_EQ(cleared[0].message,
              "vault-sync: 2 file(s) were written during the pull (Notes/journal.md, "
              "Notes/life/people/INDEX.md); cleared, trying again");
    // The note was saved in a commit of its own, then merged: nothing lost.
    EXPECT_EQ(last_subject(macs.here(), "HEAD^1"), "vault-sync: 1 file(s) written during a pull\n");
    EXPECT_EQ(git(macs.here(), {"rev-parse", "HEAD^2"}), macs.remote_head() + "\n");
    EXPECT_EQ(macs.read_here(kJournal), "my own words\n");
    EXPECT_EQ(macs.read_here("Sync conflicts/Notes/journal.md"), "their day\n");
    // The regenerated file was put back, then taken from the other Mac.
    EXPECT_EQ(macs.read_here(kIndex), "index two\n");
    EXPECT_EQ(macs.status_here(), "");
  }
}

TEST(ApplyPull, NoteDeletedOnDiskLeavesTheIndexInTheSavingCommit) {
  TwoMacs macs;
  macs.commit_there(kJournal, "their day\n");
  macs.fetch_here();
  fs::remove(macs.here() / kJournal);
  PullOutcome outcome = apply_pull(macs.open_here());
  ASSERT_TRUE(std::holds_alternative<pull::Merged>(outcome));
  EXPECT_EQ(last_subject(macs.here(), "HEAD^1"), "vault-sync: 1 file(s) written during a pull\n");
  EXPECT_EQ(git(macs.here(), {"ls-tree", "--name-only", "HEAD^1", "Notes/"}), "Notes/life\n");
  // The other Mac's change beats this Mac's deletion.
  EXPECT_EQ(macs.read_here(kJournal), "their day\n");
}

TEST(ApplyPull, GitLfsFilesInTheWayAreNeverCleared) {
  TwoMacs macs;
  macs.commit_there(".gitattributes",
                    std::string(kIndex) + " merge=app-regenerated\nNotes/big.bin filter=lfs\n");
  macs.commit_there("Notes/big.bin", "one\n");
  macs.fetch_here();
  git(macs.here(), {"merge", "-q", "--ff-only", "origin/main"});
  macs.commit_there("Notes/big.bin", "two\n");
  macs.fetch_here();
  macs.write_here("Notes/big.bin", "mine\n");
  const std::string head = macs.head_here();
  try {
    apply_pull(macs.open_here());
    FAIL() << "pulled";
  } catch (const UpdateBlocked& e) {
    ASSERT_EQ(e.paths().size(), 1u);
    EXPECT_EQ(e.paths()[0], fs::path("Notes/big.bin"));
  }
  EXPECT_EQ(macs.head_here(), head);
  EXPECT_EQ(macs.read_here("Notes/big.bin"), "mine\n");
}

TEST(ApplyPull, GivesUpWhenStillBlockedAfterTwoClearings) {
  TwoMacs macs;
  macs.commit_there(kJournal, "their day\n");
  macs.fetch_here();
  macs.write_here(kJournal, "my own words\n");
  // git itself, except that every read-tree finds the note in the way.
  const fs::path program = macs.here().parent_path() / "git-always-in-the-way";
  const fs::path runs = macs.here().parent_path() / "read-tree-runs";
  testing::write_script(program, "if [ \"$3\" = read-tree ]; then echo run >> '" + runs.string() +
                                     "'; echo \"error: Entry 'Notes/journal.md' not uptodate. "
                                     "Cannot merge.\" >&2; exit 128; fi\nexec git \"$@\"");
  log::Capture logs;
  try {
    apply_pull(macs.open_here(program.string()));
    FAIL() << "pulled";
  } catch (const UpdateBlocked& e) {
    EXPECT_EQ(e.paths(), std::vector<fs::path>{kJournal});
  }
  // The first try, then one after each of the two clearings.
  EXPECT_EQ(tessaly::testing::read_file(runs), "run\nrun\nrun\n");
  EXPECT_EQ(logs.find(spdlog::level::info, "cleared").size(), 2u);
  // The note was saved once; the second clearing found nothing new to save.
  EXPECT_EQ(last_subject(macs.here(), "HEAD"), "vault-sync: 1 file(s) written during a pull\n");
  EXPECT_EQ(last_subject(macs.here(), "HEAD^"), "start\n");
  EXPECT_EQ(macs.read_here(kJournal), "my own words\n");
}

}  // namespace
}  // namespace tessaly::services::vault_repo
