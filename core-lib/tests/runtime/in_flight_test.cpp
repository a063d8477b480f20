#include "core-lib/src/runtime/in_flight.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/src/clock.h"

namespace tessaly::runtime {
namespace {

using namespace std::chrono_literals;

std::vector<InFlightItem> items_labelled(std::string_view prefix) {
  auto items = in_flight_items();
  std::erase_if(items, [&](const InFlightItem& i) { return !i.label.starts_with(prefix); });
  return items;
}

TEST(InFlight, ItemsLiveFromRegistrationToRemovalWithDistinctIds) {
  const std::uint64_t a = register_in_flight("T1 GET /same");
  const std::uint64_t b = register_in_flight("T1 GET /same");
  EXPECT_GT(a, 0u);
  EXPECT_GT(b, a);
  EXPECT_EQ(items_labelled("T1 ").size(), 2u);
  unregister_in_flight(a);
  unregister_in_flight(a);         // twice: ignored
  unregister_in_flight(b + 1000);  // never registered: ignored
  auto left = items_labelled("T1 ");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].id, b);
  unregister_in_flight(b);
  EXPECT_TRUE(items_labelled("T1 ").empty());
}

TEST(InFlight, TheGuardUnregistersOnceWhetherReleasedOrDestroyed) {
  {
    InFlight guard("T2 POST /index/rebuild");
    EXPECT_EQ(items_labelled("T2 ").size(), 1u);
    guard.release();
    EXPECT_TRUE(items_labelled("T2 ").empty());
    guard.release();
  }
  { InFlight dropped("T2 GET /dropped"); }
  EXPECT_TRUE(items_labelled("T2 ").empty());
}

TEST(InFlight, TheListNamesItemsOldEnoughOldestFirstWithTheirAge) {
  ManualClock clock;
  ScopedClock scope(clock);
  const std::uint64_t rebuild = register_in_flight("T3 POST /index/rebuild");
  clock.advance(9340ms);
  const std::uint64_t probe = register_in_flight("T3 GET /photos/probe");
  clock.advance(3s);
  const std::uint64_t young = register_in_flight("T3 GET /young");
  clock.advance(500ms);

  auto mine = [](std::vector<std::string> list) {
    std::erase_if(list, [](const std::string& s) { return !s.starts_with("T3 "); });
    return list;
  };
  EXPECT_EQ(mine(list_in_flight(2s)), (std::vector<std::string>{"T3 POST /index/rebuild 12.8s",
                                                                "T3 GET /photos/probe 3.5s"}));
  EXPECT_EQ(mine(list_in_flight(0s)).size(), 3u);
  EXPECT_EQ(mine(list_in_flight(60s)).size(), 0u);
  for (auto id : {rebuild, probe, young}) unregister_in_flight(id);
}

TEST(InFlight, TheWatchedPortIsTheOneLastSet) {
  set_runtime_watch_port(21441);
  EXPECT_EQ(runtime_watch_port(), 21441);
  set_runtime_watch_port(0);
  EXPECT_EQ(runtime_watch_port(), 0);
}

}  // namespace
}  // namespace tessaly::runtime
