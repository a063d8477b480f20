// What a pull would do, planned on real repositories sharing a bare remote.
#include "core-lib/src/services/vault_repo/sync_plan.h"

#include <gtest/gtest.h>

#include "core/src/serial/serial.h"
#include "two_macs.h"

namespace tessaly::services::vault_repo {
namespace {

namespace fs = std::filesystem;
using testing::git;
using testing::kIndex;
using testing::kJournal;
using testing::TwoMacs;
using A = PlanAction;

std::string json(const SyncPlan& plan) {
  return serial::write_json_text(plan, {.indent = 0});
}

TEST(SyncPlan, NoUpstreamAndAdoption) {
  testing::RepoFixture alone;
  alone.commit_file("a.md", "a\n");
  EXPECT_EQ(json(plan_sync(open_vault_repo(alone.vault(), std::nullopt))),
            R"({"kind":"no-upstream","fetched":false,"ours":null,"theirs":null,"files":[],)"
            R"("conflicts":0,"would_write":false})");

  // A remote that cannot be reached: no plan.
  git(alone.vault(), {"remote", "add", "origin", (alone.root() / "missing.git").string()});
  try {
    plan_sync(open_vault_repo(alone.vault(), std::nullopt));
    FAIL() << "planned";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "fetch main from origin");
  }

  TwoMacs macs;
  const fs::path mac = macs.new_mac();
  EXPECT_EQ(
      json(plan_sync(open_vault_repo(mac, std::nullopt))),
      R"({"kind":"adopt","fetched":true,"ours":null,"theirs":")" + macs.remote_head() +
          R"x(","files":[{"path":"(branch main)","action":"taken-from-theirs",)x"
          R"("detail":"this Mac has never committed; it would adopt the remote branch whole"}],)"
          R"("conflicts":0,"would_write":true})");
  EXPECT_FALSE(fs::exists(mac / kJournal));
}

TEST(SyncPlan, UpToDateFastForwardAndMerge) {
  TwoMacs macs;
  const std::string start = macs.head_here();
  SyncPlan same = plan_sync(macs.open_here());
  EXPECT_EQ(same, (SyncPlan{"up-to-date", true, start, start, {}, 0, false}));

  macs.commit_there(kJournal, "day two\n");
  macs.commit_there(kIndex, "index two\n");
  git(macs.there(), {"rm", "-q", ".gitattributes"});
  git(macs.there(), {"commit", "-q", "-m", "no attributes"});
  git(macs.there(), {"push", "-q", "origin", "main"});
  // The plan fetches what the other Mac pushed.
  SyncPlan ff = plan_sync(macs.open_here());
  EXPECT_EQ(ff, (SyncPlan{"fast-forward",
                          true,
                          start,
                          macs.remote_head(),
                          {{".gitattributes", A::taken_from_theirs, "fast-forward"},
                           {kJournal, A::taken_from_theirs, "fast-forward"},
                           {kIndex, A::taken_from_theirs, "fast-forward"}},
                          0,
                          true}));

  const std::string mine = macs.commit_here("Notes/mine.md", "mine\n");
  SyncPlan merge = plan_sync(macs.open_here());
  EXPECT_EQ(merge.kind, "merge");
  EXPECT_EQ(merge.ours, mine);
  EXPECT_EQ(merge.theirs, macs.remote_head());
  EXPECT_EQ(merge.files.size(), 3u);
  EXPECT_EQ(merge.conflicts, 0u);
  EXPECT_TRUE(merge.would_write);
  // Planning changed nothing.
  EXPECT_EQ(macs.head_here(), mine);
  EXPECT_EQ(macs.read_here(kJournal), "day one\n");
  EXPECT_EQ(macs.status_here(), "");
}

}  // namespace
}  // namespace tessaly::services::vault_repo
