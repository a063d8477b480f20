#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "cli_fixture.h"
#include "core/src/error.h"
#include "core/src/log.h"

namespace tessaly::cli {
namespace {

using testing::CliFixture;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;
namespace ri = services::registry_index;
using std::chrono::seconds;

TEST(WatchRules, OnlyMediaUnderTheRegistryIsARelevantChange) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"Registry/me/photos/a.md", true},   {"Registry/me/voice/b.md", true},
      {"Registry/media/c.md", true},       {"Registry/me/people/ann.md", false},
      {"Notes/photos/a.md", false},        {"Registry", false},
      {"RegistryX/me/photos/a.md", false}, {"photos/Registry/a.md", false},
  };
  for (const auto& [path, relevant] : cases) {
    EXPECT_EQ(is_registry_media_path(path), relevant) << path;
  }
}

TEST(WatchRules, AnUpdateIsDueOnAChangeWithoutAWatcherHourlyAndTheFirstTime) {
  struct Case {
    bool live, relevant;
    std::optional<seconds> since;
    bool due;
  };
  for (const Case& c : std::vector<Case>{{true, false, seconds(60), false},
                                         {true, true, seconds(60), true},
                                         {false, false, seconds(60), true},
                                         {true, false, std::nullopt, true},
                                         {true, false, seconds(3599), false},
                                         {true, false, seconds(3600), true}}) {
    std::optional<std::chrono::steady_clock::duration> since;
    if (c.since) since = *c.since;
    EXPECT_EQ(incremental_update_due(c.live, c.relevant, since), c.due)
        << c.live << c.relevant << (c.since ? c.since->count() : -1);
  }
}

// The loop on a vault with an index, ticked by moving the manual clock.
class WatchLoop : public CliFixture, public ::testing::Test {
 protected:
  WatchLoop() {
    onboarded_config();
    index = install_index();
    services.generate_entities = [this](const fs::path&, const std::string&, ri::RegistryIndex&) {
      entity_ticks.push_back(current_tick);
      return next_counts;
    };
    refresh_context();
  }
  void start_loop() {
    WatchTarget t;
    t.registry = registry();
    t.identity = "me";
    t.port = 4242;
    t.remove_port_file = [this](std::uint16_t p) { removed_for = p; };
    t.after_tick = [this](std::uint64_t n) { ticks.bump(n); };
    refresh_context();
    loop = start(watch_loop(ctx, t));
    ASSERT_TRUE(ticks.wait_for(1));  // the first tick fires at once
    current_tick = 1;
  }
  // Runs the loop up to tick `n` (one minute per tick).
  void tick_to(std::uint64_t n) {
    while (current_tick < n) {
      current_tick += 1;
      const std::uint64_t want = current_tick;
      // The interval's ticks are due at fixed times from the first, so one
      // move of the clock brings exactly one tick.
      clock.advance(kWatchTick);
      ASSERT_TRUE(ticks.wait_for(want)) << "tick " << want;
    }
  }
  std::vector<std::string> reindexed() {
    std::vector<std::string> v;
    for (const auto& l : lines()) {
      if (l.find("Re-indexed") != std::string::npos) v.push_back(l.substr(l.find(']') + 2));
    }
    return v;
  }
  void stop() {
    ctx.state->shutting_down = true;
    ASSERT_TRUE(advance_until(kWatchTick, [&] { return ready(loop); }));
    loop.get();
  }

  std::shared_ptr<ri::RegistryIndex> index;
  testing::Counter ticks;
  std::atomic<std::uint64_t> current_tick{0};
  std::vector<std::uint64_t> entity_ticks;
  EntityCounts next_counts;
  std::future<void> loop;
  std::optional<std::uint16_t> removed_for;
};

TEST_F(WatchLoop, WithoutASubscriptionEveryTickCatchesUpAndTellsListeners) {
  start_loop();
  EXPECT_TRUE(reindexed().empty());  // nothing new at the first tick
  photo("p1");
  tick_to(2);
  photo("p2");
  photo("p3");
  tick_to(3);
  EXPECT_EQ(reindexed(), (Lines{"Re-indexed 1 files", "Re-indexed 2 files"}));
  std::vector<nlohmann::json> counts;
  for (const auto& e : events()) {
    if (e.name == "incremental-update") counts.push_back(e.payload);
  }
  EXPECT_EQ(counts, (std::vector<nlohmann::json>{{{"count", 1}}, {{"count", 2}}}));
  stop();
}

TEST_F(WatchLoop, WithALiveWatcherOnlyRegistryMediaChangesOrAnHourBringAnUpdate) {
  auto sub = std::make_shared<services::folder_changes::FolderSubscription>();
  services.subscribe_folder_changes = [sub, this](const fs::path& root) {
    EXPECT_EQ(root, vault());
    return sub;
  };
  services.folder_changes_live = [] { return true; };
  start_loop();  // tick 1: the first update is always due
  photo("p1");
  sub->add_paths({"Notes/2024/walk.md"});
  tick_to(2);
  EXPECT_TRUE(reindexed().empty());
  sub->add_paths({"Registry/me/photos/p1.md"});
  tick_to(3);
  EXPECT_EQ(reindexed(), Lines{"Re-indexed 1 files"});
  photo("p2");
  sub->set_overflow();
  tick_to(4);
  EXPECT_EQ(reindexed().size(), 2u);
  photo("p3");  // unseen by the watcher: caught up an hour after the last update
  tick_to(62);
  EXPECT_EQ(reindexed().size(), 2u);
  tick_to(64);
  EXPECT_EQ(reindexed(), (Lines{"Re-indexed 1 files", "Re-indexed 1 files", "Re-indexed 1 files"}));
  stop();
}

TEST_F(WatchLoop, RefreshesEntitiesAtTickFiveHourlyAndAfterReindexing) {
  next_counts.people_updated = 2;  // updates only: a line but no event
  start_loop();
  tick_to(12);
  EXPECT_EQ(entity_ticks, (std::vector<std::uint64_t>{5}));
  photo("p1");
  tick_to(13);  // re-indexes: dirty again
  tick_to(61);
  EXPECT_EQ(entity_ticks, (std::vector<std::uint64_t>{5, 15, 60}));
  Lines refresh;
  for (const auto& l : lines()) {
    if (l.find("Entity refresh") != std::string::npos) refresh.push_back(l.substr(l.find(']') + 2));
  }
  EXPECT_EQ(refresh, Lines(3, "Entity refresh: 2 changes"));
  for (const auto& name : event_names()) EXPECT_NE(name, "entity-generation-complete");
  next_counts = {};
  next_counts.events_created = 1;  // created: an event, but no change line
  tick_to(120);
  auto evs = events();
  ASSERT_FALSE(evs.empty());
  EXPECT_EQ(evs.back().name, "entity-generation-complete");
  EXPECT_EQ(evs.back().payload, (nlohmann::json{{"people_created", 0},
                                                {"places_created", 0},
                                                {"groups_created", 0},
                                                {"events_created", 1}}));
  stop();
}

TEST_F(WatchLoop, FailuresArePrintedOrLoggedAndTheLoopGoesOn) {
  services.generate_entities = [](auto&&...) -> EntityCounts { throw Error("no people folder"); };
  refresh_context();
  log::Capture logs;
  start_loop();
  index->lock().db().exec("DROP TABLE registry_items");
  photo("p1");
  tick_to(5);
  Lines errors;
  for (const auto& l : lines()) {
    if (l.find("] Error: ") != std::string::npos) errors.push_back(l);
  }
  EXPECT_EQ(errors.size(), 4u);  // ticks 2 to 5
  bool warned = false;
  for (const auto& l : logs.lines())
    warned |= l.message == "Periodic entity refresh failed: no people folder";
  EXPECT_TRUE(warned);
  stop();
}

TEST_F(WatchLoop, ShutdownEndsItAtTheNextTickAndRemovesThePortFile) {
  start_loop();
  tick_to(3);
  EXPECT_FALSE(removed_for);
  stop();
  EXPECT_EQ(removed_for, 4242);
}

TEST_F(WatchLoop, WithoutAnIndexNothingRuns) {
  ctx.state = std::make_shared<daemon::DaemonState>();
  start_loop();
  photo("p1");
  tick_to(6);
  EXPECT_TRUE(reindexed().empty());
  EXPECT_TRUE(entity_ticks.empty());
  stop();
}

}  // namespace
}  // namespace tessaly::cli
