#include "core-lib/src/runtime/log_throttle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/src/clock.h"

namespace tessaly::runtime {
namespace {

using std::chrono::seconds;

// One call: the detail given, the time since the case began, the answer.
struct Step {
  const char* detail;
  int at_seconds;
  bool passes;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

// The table is process-wide, so every case uses a key of its own.
TEST(LogThrottle, PassesOncePerWindowUnlessTheDetailChanges) {
  const std::vector<Case> cases = {
      {"first call passes, a repeat does not", {{"idle", 0, true}, {"idle", 1, false}}},
      {"window edge",
       {{"idle", 0, true}, {"idle", 599, false}, {"idle", 600, true}, {"idle", 601, false}}},
      {"a change passes and restarts the window",
       {{"a", 0, true},
        {"b", 1, true},
        {"b", 2, false},
        {"a", 3, true},  // a change again, not a repeat of the first pass
        {"a", 602, false},
        {"a", 603, true}}},
      {"suppressed calls do not move the window",
       {{"x", 0, true}, {"x", 300, false}, {"x", 600, true}}},
      {"empty details are details like any other",
       {{"", 0, true}, {"", 10, false}, {"e", 11, true}}},
  };
  for (const auto& c : cases) {
    ManualClock clock;
    ScopedClock use(clock);
    const std::string key = std::string("test.") + c.name;
    int now = 0;
    for (const auto& step : c.steps) {
      clock.advance(seconds(step.at_seconds - now));
      now = step.at_seconds;
      EXPECT_EQ(throttle_per_key(key, step.detail), step.passes)
          << c.name << ": \"" << step.detail << "\" at " << step.at_seconds << "s";
    }
  }
}

TEST(LogThrottle, KeysAreIndependent) {
  const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::hours(5);
  EXPECT_TRUE(throttle_per_key_at("test.independent.a", "same", t0, seconds(600)));
  EXPECT_TRUE(throttle_per_key_at("test.independent.b", "same", t0, seconds(600)));
  EXPECT_FALSE(throttle_per_key_at("test.independent.a", "same", t0 + seconds(1), seconds(600)));
}

TEST(LogThrottle, AnEarlierInstantCountsAsNoTimeAtAll) {
  const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::hours(5);
  EXPECT_TRUE(throttle_per_key_at("test.backwards", "d", t0, seconds(600)));
  EXPECT_FALSE(throttle_per_key_at("test.backwards", "d", t0 - seconds(1000), seconds(600)));
  EXPECT_TRUE(throttle_per_key_at("test.backwards", "d", t0 + seconds(600), seconds(600)));
}

TEST(LogThrottle, ConcurrentCallersWithOneDetailGetOnePass) {
  const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::hours(5);
  std::atomic<int> passed{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      if (throttle_per_key_at("test.concurrent", "busy", t0, seconds(600))) ++passed;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(passed.load(), 1);
}

}  // namespace
}  // namespace tessaly::runtime
