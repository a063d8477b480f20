#include "core-lib/src/folder_keeper/folder_keeper.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/src/clock.h"
#include "core/src/log.h"
#include "tests/support/test_support.h"

namespace tessaly::folder_keeper {
namespace {

namespace fs = std::filesystem;

const KeeperIdentity kMe{"tallowin", "Tallowin", 100, 4100};

Lease lease_of(std::string brand, std::uint32_t pid, std::int64_t heartbeat) {
  return Lease{brand, "Other", pid, 4200, 10, heartbeat, std::nullopt};
}

TEST(DecideLease, RowsInOrderWithTheExactLimits) {
  const std::int64_t now = 1000;
  // No lease: hold a fresh one.
  auto d = decide_lease(std::nullopt, kMe, now, true);
  ASSERT_TRUE(std::holds_alternative<Hold>(d));
  EXPECT_EQ(std::get<Hold>(d).write, (Lease{"tallowin", "Tallowin", 100, 4100, now, now, {}}));

  // Our own lease keeps its `since` and drops a request that does not qualify.
  Lease mine = lease_of("tallowin", 100, 900);
  mine.wanted_by = Wanted{"quillon", 7, now};  // not the preferred edition
  d = decide_lease(mine, kMe, now, true);
  ASSERT_TRUE(std::holds_alternative<Hold>(d));
  EXPECT_EQ(std::get<Hold>(d).write.since, 10);
  EXPECT_FALSE(std::get<Hold>(d).write.wanted_by);

  // A preferred engine's request, 150 s old, is honoured; 151 s is not.
  mine.wanted_by = Wanted{"tessaly", 7, now - 150};
  EXPECT_TRUE(std::holds_alternative<HandOver>(decide_lease(mine, kMe, now, true)));
  mine.wanted_by = Wanted{"tessaly", 7, now - 151};
  EXPECT_TRUE(std::holds_alternative<Hold>(decide_lease(mine, kMe, now, true)));

  // Another engine: gone, or stale past 150 s, is taken over.
  d = decide_lease(lease_of("quillon", 7, now), kMe, now, false);
  EXPECT_EQ(std::get<Hold>(d).took_over->reason, "its process has ended");
  d = decide_lease(lease_of("quillon", 7, now - 151), kMe, now, true);
  EXPECT_EQ(std::get<Hold>(d).took_over->reason, "no heartbeat for over 150 s");
  d = decide_lease(lease_of("quillon", 7, now - 150), kMe, now, true);
  ASSERT_TRUE(std::holds_alternative<Follow>(d));
  EXPECT_FALSE(std::get<Follow>(d).asked);

  // A preferred engine asks a live keeper of another edition.
  KeeperIdentity preferred = kMe;
  preferred.brand = "tessaly";
  d = decide_lease(lease_of("quillon", 7, now), preferred, now, true);
  ASSERT_TRUE(std::holds_alternative<Follow>(d));
  EXPECT_TRUE(std::get<Follow>(d).asked);
  EXPECT_EQ(std::get<Follow>(d).write.wanted_by, (Wanted{"tessaly", 100, now}));
}

TEST(LeaseText, IsIndentedInFixedOrderAndReadsBack) {
  Lease l{"tallowin", "Tallowin", 42, 4100, 5, 6, Wanted{"tessaly", 9, 7}};
  EXPECT_EQ(lease_text(l),
            "{\n  \"brand\": \"tallowin\",\n  \"app\": \"Tallowin\",\n  \"pid\": 42,\n"
            "  \"port\": 4100,\n  \"since\": 5,\n  \"heartbeat\": 6,\n  \"wanted_by\": {\n"
            "    \"brand\": \"tessaly\",\n    \"pid\": 9,\n    \"at\": 7\n  }\n}");
  EXPECT_EQ(parse_lease(lease_text(l)), l);
  l.wanted_by.reset();
  EXPECT_EQ(parse_lease(lease_text(l)), l);
  for (const char* bad : {"", "not json", R"({"brand":"x"})",
                          R"({"brand":"x","app":"X","pid":"1","port":1,"since":1,"heartbeat":1})",
                          R"({"brand":"x","app":"X","pid":1,"port":1,"since":1,"heartbeat":1,
                              "wanted_by":{"brand":"y"}})"}) {
    EXPECT_FALSE(parse_lease(bad)) << bad;
  }
}

// The process's one lease: taken, held, then given up on the way out.
TEST(FolderKeeper, TakesHoldsAndReleasesTheLease) {
  testing::TempDir vault;
  fs::create_directories(vault.path() / ".git");
  const fs::path file = vault.path() / ".git" / "folder-keeper.desk.json";
  ManualClock clock(std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000)));
  ScopedClock use(clock);
  log::Capture logged;

  EXPECT_TRUE(is_folder_keeper());  // never started: keeps the jobs
  release_folder_keeper();          // nothing to release
  start_folder_keeper(vault.path(), 4100, "desk");
  ASSERT_TRUE(fs::exists(file));
  auto held = parse_lease(testing::read_file(file));
  ASSERT_TRUE(held);
  EXPECT_EQ(held->pid, own_identity(0).pid);
  EXPECT_EQ(held->heartbeat, 1'700'000'000);
  EXPECT_TRUE(is_folder_keeper());
  EXPECT_EQ(logged.find(spdlog::level::info, "this daemon keeps the folder's shared jobs").size(),
            1u);

  // A later pass only moves the heartbeat.
  clock.advance(std::chrono::seconds(30));
  acquire_folder_keeper();
  EXPECT_EQ(parse_lease(testing::read_file(file))->heartbeat, 1'700'000'030);
  EXPECT_EQ(parse_lease(testing::read_file(file))->since, 1'700'000'000);
  EXPECT_EQ(logged.find(spdlog::level::info, "this daemon keeps").size(), 1u);
  // No pass for 150 s: no longer the keeper, though still holding.
  clock.advance(std::chrono::seconds(150));
  EXPECT_FALSE(is_folder_keeper());

  release_folder_keeper();
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(is_folder_keeper());
  EXPECT_EQ(
      logged.find(spdlog::level::info, "released this folder's shared jobs on the way out").size(),
      1u);

  // Another engine's lease is never removed by our release.
  const Lease theirs{"quillon", "Quillon", 1, 4200, 1, 1, std::nullopt};
  testing::write_file(file, lease_text(theirs));
  release_folder_keeper();
  EXPECT_EQ(parse_lease(testing::read_file(file)), theirs);
  EXPECT_EQ(logged.find(spdlog::level::info, "released this folder's").size(), 1u);
}

}  // namespace
}  // namespace tessaly::folder_keeper
