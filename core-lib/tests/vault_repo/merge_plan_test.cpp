// The merge of this Mac's branch with the other Mac's, planned and then
// committed, on real repositories sharing a bare remote.
#include "core-lib/src/services/vault_repo/merge_plan.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/src/log.h"
#include "two_macs.h"

namespace tessaly::services::vault_repo {

void PrintTo(const PlanEntry& e, std::ostream* os) {
  *os << "{" << e.path << ", " << serial::to_text(e.action) << ", " << e.detail << "}";
}

namespace {

namespace fs = std::filesystem;
using testing::git;
using testing::kIndex;
using testing::kJournal;
using testing::TwoMacs;
using A = PlanAction;

CommitPtr commit_of(const VaultRepo& repo, const std::string& hex) {
  git_oid id;
  check(git_oid_fromstr(&id, hex.c_str()));
  git_commit* c = nullptr;
  check(git_commit_lookup(&c, repo.repo(), &id));
  return CommitPtr(c);
}

struct Case {
  std::string name;
  // Commits on this Mac, then on the other Mac (pushed), before the merge.
  std::function<void(TwoMacs&)> here, there;
  std::vector<PlanEntry> files;
  // Files of this Mac's vault after the merge commit, and their contents
  // ("" for a file that must be gone).
  std::vector<std::pair<std::string, std::string>> after;
  std::vector<std::string> settled;
};

const char* kNote = "Notes/photo.md";

// A commit both Macs have: made on the other Mac, pulled here.
void share(TwoMacs& m, const std::string& rel, const std::string& content) {
  m.commit_there(rel, content);
  m.fetch_here();
  git(m.here(), {"merge", "-q", "--ff-only", "origin/main"});
}

std::vector<Case> cases() {
  return {
      {"different lines of one note, plus files only the other Mac changed",
       [](TwoMacs& m) {
         share(m, kJournal, "one\ntwo\nthree\nfour\nfive\n");
         m.commit_here(kJournal, "ONE\ntwo\nthree\nfour\nfive\n");
       },
       [](TwoMacs& m) {
         m.commit_there(kJournal, "one\ntwo\nthree\nfour\nFIVE\n");
         m.commit_there(kIndex, "index two\n");
         m.commit_there("Notes/new.md", "new\n");
       },
       {{kJournal, A::merged_by_lines, "both changed different lines — merged by git"},
        {kIndex, A::taken_from_theirs, "changed on the other Mac only"},
        {"Notes/new.md", A::taken_from_theirs, "added on the other Mac"}},
       {{kJournal, "ONE\ntwo\nthree\nfour\nFIVE\n"},
        {kIndex, "index two\n"},
        {"Notes/new.md", "new\n"}},
       {}},
      {"the same line of a plain note",
       [](TwoMacs& m) { m.commit_here(kJournal, "my day\n"); },
       [](TwoMacs& m) { m.commit_there(kJournal, "their day\n"); },
       {{kJournal, A::kept_both_copies,
         "Notes/journal.md: both Macs changed the text and git could not merge the lines — this "
         "Mac's copy kept here; the other Mac's saved as Sync conflicts/Notes/journal.md"},
        {"Sync conflicts/Notes/journal.md", A::kept_both_copies,
         "the other Mac's copy, kept beside this Mac's"}},
       {{kJournal, "my day\n"}, {"Sync conflicts/Notes/journal.md", "their day\n"}},
       {}},
      {"a file the app regenerates",
       [](TwoMacs& m) { m.commit_here(kIndex, "index here\n"); },
       [](TwoMacs& m) { m.commit_there(kIndex, "index there\n"); },
       {{kIndex, A::resolved_by_rule,
         "a file the app regenerates — this Mac's copy kept; the next pass writes it again"}},
       {{kIndex, "index here\n"}, {"Sync conflicts/" + std::string(kIndex), ""}},
       {kIndex}},
      {"a file the app regenerates that the field rules settle",
       [](TwoMacs& m) {
         share(m, kIndex, "---\nstatus: pending\n---\nbody\n");
         m.commit_here(kIndex, "---\nstatus: failed\n---\nbody\n");
       },
       [](TwoMacs& m) { m.commit_there(kIndex, "---\nstatus: done\n---\nbody\n"); },
       {{kIndex, A::resolved_by_rule,
         "a file the app regenerates, merged by rule: status: status rank: theirs"}},
       {{kIndex, "---\nstatus: done\n---\nbody\n"}},
       {kIndex}},
      {"a status field both Macs changed",
       [](TwoMacs& m) {
         share(m, kNote, "---\nstatus: pending\n---\nbody\n");
         m.commit_here(kNote, "---\nstatus: failed\n---\nbody\n");
       },
       [](TwoMacs& m) { m.commit_there(kNote, "---\nstatus: done\n---\nbody\n"); },
       {{kNote, A::resolved_by_rule, "status: status rank: theirs"}},
       {{kNote, "---\nstatus: done\n---\nbody\n"}},
       {kNote}},
      {"both Macs added the same path, with no common ancestor",
       [](TwoMacs& m) { m.commit_here("Notes/same.md", "here\n"); },
       [](TwoMacs& m) { m.commit_there("Notes/same.md", "there\n"); },
       {{"Notes/same.md", A::kept_both_copies,
         "Notes/same.md: both Macs changed the text and git could not merge the lines — this "
         "Mac's copy kept here; the other Mac's saved as Sync conflicts/Notes/same.md"},
        {"Sync conflicts/Notes/same.md", A::kept_both_copies,
         "the other Mac's copy, kept beside this Mac's"}},
       {{"Notes/same.md", "here\n"}, {"Sync conflicts/Notes/same.md", "there\n"}},
       {}},
      {"deleted here, changed on the other Mac",
       [](TwoMacs& m) {
         git(m.here(), {"rm", "-q", kJournal});
         git(m.here(), {"commit", "-q", "-m", "drop journal"});
       },
       [](TwoMacs& m) { m.commit_there(kJournal, "day two\n"); },
       {{kJournal, A::kept_change, "deleted here, changed on the other Mac — kept"}},
       {{kJournal, "day two\n"}},
       {kJournal}},
  };
}

TEST(MergePlan, PlansAndCommitsEachKindOfFile) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    TwoMacs macs;
    c.here(macs);
    c.there(macs);
    macs.fetch_here();
    const std::string ours_id = macs.head_here();
    const std::string theirs_id = macs.remote_head();
    VaultRepo repo = macs.open_here();
    CommitPtr ours = commit_of(repo, ours_id);
    CommitPtr theirs = commit_of(repo, theirs_id);

    MergePlan plan = plan_merge(repo, ours.get(), theirs.get());
    EXPECT_EQ(plan.files, c.files);
    EXPECT_EQ(plan.ours, ours_id);
    EXPECT_EQ(plan.theirs, theirs_id);
    EXPECT_EQ(plan.conflicts, 0u);
    // A plan changes nothing of the branch, the index or the files.
    EXPECT_EQ(macs.head_here(), ours_id);
    EXPECT_EQ(macs.status_here(), "");

    log::Capture logs;
    PullOutcome outcome = apply_merge_plan(repo, ours.get(), theirs.get(), "refs/heads/main");
    ASSERT_TRUE(std::holds_alternative<pull::Merged>(outcome));
    const auto& merged = std::get<pull::Merged>(outcome);
    EXPECT_EQ(merged.settled, c.settled);
    EXPECT_EQ(macs.head_here(), merged.commit);
    EXPECT_EQ(git(macs.here(), {"log", "-1", "--format=%P%n%s%n%an", "HEAD"}),
              ours_id + " " + theirs_id + "\nvault-sync: merge — " +
                  std::to_string(c.settled.size()) +
                  " file(s) resolved by rule\ntallowin daemon\n");
    for (const auto& [path, content] : c.after) {
      if (content.empty()) {
        EXPECT_FALSE(fs::exists(macs.here() / path)) << path;
      } else {
        EXPECT_EQ(macs.read_here(path), content) << path;
      }
    }
    EXPECT_EQ(macs.status_here(), "");
    // One warning per file whose two versions were both kept.
    std::size_t kept_both = 0;
    for (const auto& e : c.files) {
      if (e.action == A::kept_both_copies && !e.path.starts_with("Sync conflicts")) ++kept_both;
    }
    const auto warnings = logs.find(spdlog::level::warn, "vault-sync: ");
    ASSERT_EQ(warnings.size(), kept_both);
    if (kept_both > 0) {
      EXPECT_EQ(warnings[0].message, "vault-sync: " + c.files[0].path + " — " + c.files[0].detail);
    }
  }
}

}  // namespace
}  // namespace tessaly::services::vault_repo
