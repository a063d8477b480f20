// Moving the branch to a pulled commit, in-process and with the git program,
// on real repositories: this Mac and the other Mac share a bare remote.
#include "core-lib/src/services/vault_repo/branch_move.h"

#include <gtest/gtest.h>

#include "core/src/log.h"
#include "two_macs.h"

namespace tessaly::services::vault_repo {
namespace {

namespace fs = std::filesystem;
using testing::git;
using testing::kIndex;
using testing::kJournal;
using testing::TwoMacs;

constexpr const char* kMain = "refs/heads/main";
constexpr const char* kFastForward = "vault-sync: fast-forward";

// Runs each case in-process (no git program) and with the git program.
class MoveBranch : public ::testing::TestWithParam<bool> {
 protected:
  std::optional<std::string> git_program() const {
    return GetParam() ? std::optional<std::string>("git") : std::nullopt;
  }
  VaultRepo open() const { return macs.open_here(git_program()); }

  TwoMacs macs;
};

std::string blocked_message(std::size_t n) {
  return std::to_string(n) +
         " file(s) changed since the last commit are in the way of the pull; nothing was moved: ";
}

std::vector<std::string> generic(const std::vector<fs::path>& paths) {
  std::vector<std::string> out;
  for (const auto& p : paths) out.push_back(p.generic_string());
  return out;
}

TEST_P(MoveBranch, FastForwardMovesTheBranchAndTheFiles) {
  macs.commit_there(kJournal, "day two\n");
  macs.commit_there("Notes/new.md", "new\n");
  macs.fetch_here();
  const std::string old_id = macs.head_here();
  const std::string new_id = macs.remote_head();
  move_branch(open(), kMain, old_id, new_id, kFastForward);
  EXPECT_EQ(macs.head_here(), new_id);
  EXPECT_EQ(git(macs.here(), {"symbolic-ref", "HEAD"}), "refs/heads/main\n");
  EXPECT_EQ(macs.read_here(kJournal), "day two\n");
  EXPECT_EQ(macs.read_here("Notes/new.md"), "new\n");
  EXPECT_EQ(macs.status_here(), "");
  EXPECT_EQ(git(macs.here(), {"reflog", "-1", "--format=%gs", kMain}),
            "vault-sync: fast-forward\n");
}

TEST_P(MoveBranch, HeadThatMovedMeanwhileStopsBeforeAnyFileChanges) {
  macs.commit_there(kJournal, "day two\n");
  macs.fetch_here();
  const std::string old_id = macs.head_here();
  const std::string mine = macs.commit_here("Notes/mine.md", "mine\n");
  try {
    move_branch(open(), kMain, old_id, macs.remote_head(), kFastForward);
    FAIL() << "moved";
  } catch (const UpdateBlocked&) {
    FAIL() << "reported as blocked";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "HEAD moved during the sync; nothing was moved");
  }
  EXPECT_EQ(macs.head_here(), mine);
  EXPECT_EQ(macs.read_here(kJournal), "day one\n");
  EXPECT_EQ(macs.status_here(), "");
}

TEST_P(MoveBranch, RegeneratedFileInTheWayIsPutBackAndTheMoveGoesOn) {
  macs.commit_there(kIndex, "index two\n");
  macs.fetch_here();
  macs.write_here(kIndex, "index rewritten here\n");
  log::Capture logs;
  move_branch(open(), kMain, macs.head_here(), macs.remote_head(), kFastForward);
  EXPECT_EQ(macs.read_here(kIndex), "index two\n");
  EXPECT_EQ(macs.head_here(), macs.remote_head());
  EXPECT_EQ(logs.find(spdlog::level::info, "regenerated").size(), 1u);
  EXPECT_EQ(logs.find(spdlog::level::info, "regenerated").at(0).message,
            "vault-sync: 1 regenerated file(s) rewritten during the pull put back "
            "(Notes/life/people/INDEX.md); the app writes them again");
}

TEST_P(MoveBranch, UntrackedRegeneratedFileInTheWayIsDeleted) {
  git(macs.there(), {"rm", "-q", kIndex});
  git(macs.there(), {"commit", "-q", "-m", "drop index"});
  git(macs.there(), {"push", "-q", "origin", "main"});
  macs.fetch_here();
  VaultRepo repo = open();
  move_branch(repo, kMain, macs.head_here(), macs.remote_head(), kFastForward);
  // The other Mac brings the index back; this Mac has its own untracked copy.
  const std::string dropped = macs.head_here();
  macs.commit_there(kIndex, "index back\n");
  macs.fetch_here();
  macs.write_here(kIndex, "my own index\n");
  move_branch(repo, kMain, dropped, macs.remote_head(), kFastForward);
  EXPECT_EQ(macs.read_here(kIndex), "index back\n");
  EXPECT_EQ(macs.status_here(), "");
}

TEST_P(MoveBranch, PersonsEditedNoteBlocksAndNothingMoves) {
  macs.commit_there(kJournal, "day two\n");
  macs.commit_there(kIndex, "index two\n");
  macs.fetch_here();
  const std::string old_id = macs.head_here();
  for (bool with_index : {false, true}) {
    SCOPED_TRACE(with_index ? "with a regenerated file too" : "the note alone");
    macs.write_here(kJournal, "my own words\n");
    if (with_index) macs.write_here(kIndex, "index rewritten here\n");
    try {
      move_branch(open(), kMain, old_id, macs.remote_head(), kFastForward);
      FAIL() << "moved";
    } catch (const UpdateBlocked& e) {
      std::vector<std::string> want = {kJournal};
      if (with_index) want.push_back(kIndex);
      std::vector<std::string> got = generic(e.paths());
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, want);
      EXPECT_EQ(std::string(e.what()), blocked_message(want.size()) + e.detail());
    }
    EXPECT_EQ(macs.head_here(), old_id);
    EXPECT_EQ(macs.read_here(kJournal), "my own words\n");
    if (with_index) EXPECT_EQ(macs.read_here(kIndex), "index rewritten here\n");
  }
}

// An untracked file of this Mac where the pull adds one is in the way, a
// link whose target is gone included.
TEST_P(MoveBranch, UntrackedFilesWhereThePullAddsOnesBlock) {
  macs.commit_there("Notes/a.md", "a\n");
  macs.commit_there("Notes/b.md", "b\n");
  macs.fetch_here();
  const std::string old_id = macs.head_here();
  macs.write_here("Notes/a.md", "mine\n");
  fs::create_symlink("gone.md", macs.here() / "Notes/b.md");
  try {
    move_branch(open(), kMain, old_id, macs.remote_head(), kFastForward);
    FAIL() << "moved";
  } catch (const UpdateBlocked& e) {
    std::vector<std::string> got = generic(e.paths());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"Notes/a.md", "Notes/b.md"}));
  }
  EXPECT_EQ(macs.head_here(), old_id);
  EXPECT_EQ(macs.read_here("Notes/a.md"), "mine\n");
  EXPECT_TRUE(fs::is_symlink(macs.here() / "Notes/b.md"));
}

TEST_P(MoveBranch, FailedReferenceUpdatePutsTheFilesBack) {
  macs.commit_there(kJournal, "day two\n");
  macs.commit_there("Notes/new.md", "new\n");
  macs.fetch_here();
  const std::string old_id = macs.head_here();
  std::optional<std::string> program;
  if (GetParam()) {
    // git itself, except that it refuses to move the reference.
    program = (macs.here().parent_path() / "git-refusing-update-ref").string();
    testing::write_script(*program,
                          "if [ \"$3\" = update-ref ]; then echo 'fatal: cannot lock ref' >&2; "
                          "exit 1; fi\nexec git \"$@\"");
  } else {
    // A lock left on the branch by another writer.
    tessaly::testing::write_file(macs.here() / ".git/refs/heads/main.lock", "");
  }
  try {
    move_branch(open_vault_repo(macs.here(), program, testing::search_path()), kMain, old_id,
                macs.remote_head(), kFastForward);
    FAIL() << "moved";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "the branch could not be moved; the files were put back");
  }
  fs::remove(macs.here() / ".git/refs/heads/main.lock");
  EXPECT_EQ(macs.head_here(), old_id);
  EXPECT_EQ(macs.read_here(kJournal), "day one\n");
  EXPECT_FALSE(fs::exists(macs.here() / "Notes/new.md"));
  EXPECT_EQ(macs.status_here(), "");
}

INSTANTIATE_TEST_SUITE_P(InProcessAndWithGit, MoveBranch, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithGit" : "InProcess"; });

TEST(MoveBranchGitErrors, FilesNamedInTheError) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> rows = {
      {"git read-tree -m -u A B: error: Entry 'Notes/a.md' not uptodate. Cannot merge.",
       {"Notes/a.md"}},
      {"error: Untracked working tree file 'Notes/b.md' would be overwritten by merge.",
       {"Notes/b.md"}},
      {"error: Your local changes to the following files would be overwritten by merge:\r\n"
       "\tNotes/c.md\r\n\tNotes/d e.md \n\tNotes/c.md\nPlease commit your changes.",
       {"Notes/c.md", "Notes/d e.md"}},
      {"Entry 'unclosed\n\t\n", {}},
  };
  for (const auto& [text, want] : rows) {
    SCOPED_TRACE(text);
    EXPECT_EQ(generic(paths_in_git_error(text)), want);
  }
}

}  // namespace
}  // namespace tessaly::services::vault_repo
