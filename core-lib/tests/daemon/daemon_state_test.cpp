#include "core-lib/src/daemon/daemon_state.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tessaly::daemon {
namespace {

TEST(DaemonState, StartsWithItsStageAnEmptySlotAndNoSubscribers) {
  DaemonState state;
  EXPECT_EQ(state.startup_stage(), "Starting…");
  EXPECT_EQ(state.registry().read().index(), nullptr);
  EXPECT_EQ(state.event_subscriber_count(), 0u);
  state.events().emit("nobody-listens", nlohmann::json::object());  // dropped, no error

  state.set_startup_stage("Opening the registry index…");
  EXPECT_EQ(state.startup_stage(), "Opening the registry index…");
  state.set_startup_stage(std::nullopt);
  state.set_startup_stage(std::nullopt);
  EXPECT_EQ(state.startup_stage(), std::nullopt);
}

TEST(DaemonState, EveryStreamGetsTheEventsSentAfterItSubscribed) {
  DaemonState state;
  auto a = state.subscribe();
  auto b = state.subscribe();
  EXPECT_EQ(state.event_subscriber_count(), 2u);
  state.events().emit("index-progress", {{"progress", 5}});
  for (auto* s : {&a, &b}) {
    auto got = s->try_recv();
    ASSERT_EQ(got.kind, runtime::Received::Kind::event);
    EXPECT_EQ(got.event->name(), "index-progress");
    EXPECT_EQ(got.event->payload()["progress"], 5);
  }
}

}  // namespace
}  // namespace tessaly::daemon
