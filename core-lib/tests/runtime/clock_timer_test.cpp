#include "core-lib/src/runtime/clock_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "core/src/clock.h"
#include "runtime_test_support.h"

namespace tessaly::runtime {
namespace {

using namespace std::chrono_literals;
using testing::get_soon;

// Waits (in real time, bounded) until `done` holds; the clock under test
// does not move by itself, so this only waits for the runtime's threads.
template <class F>
bool soon(F done) {
  for (int i = 0; i < 5000 && !done(); ++i) std::this_thread::sleep_for(1ms);
  return done();
}

TEST(ClockTimer, AManualClockWakesASleeperWhenItReachesTheDeadlineNotBefore) {
  ManualClock clock;
  ScopedClock use(clock);
  Runtime rt(testing::workers(2));
  std::atomic<bool> started{false}, woke{false};
  auto done = asio::co_spawn(
      rt.io(),
      [&]() -> awaitable<void> {
        auto sleeping = sleep_for(60s);
        started = true;
        co_await std::move(sleeping);
        woke = true;
      },
      asio::use_future);
  ASSERT_TRUE(soon([&] { return started.load(); }));
  clock.advance(59s);
  std::this_thread::sleep_for(20ms);  // several polls: it must still be asleep
  EXPECT_FALSE(woke);
  clock.advance(1s);
  get_soon(done);
  EXPECT_TRUE(woke);
}

TEST(ClockTimer, AnIntervalTicksAtOnceThenEveryPeriodAndCatchesUpLateTicksInABurst) {
  ManualClock clock;
  ScopedClock use(clock);
  Runtime rt(testing::workers(2));
  std::atomic<int> ticks{0};
  std::atomic<bool> stop{false};
  auto done = asio::co_spawn(
      rt.io(),
      [&]() -> awaitable<void> {
        Interval every(5s);
        while (!stop) {
          co_await every.tick();
          ++ticks;
        }
      },
      asio::use_future);
  EXPECT_TRUE(soon([&] { return ticks == 1; }));  // the first tick fires at once
  clock.advance(4s);
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(ticks, 1);
  clock.advance(1s);
  EXPECT_TRUE(soon([&] { return ticks == 2; }));
  clock.advance(15s);  // three periods late: three ticks, one after another
  EXPECT_TRUE(soon([&] { return ticks == 5; }));
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(ticks, 5);
  stop = true;
  clock.advance(5s);
  get_soon(done);
}

TEST(ClockTimer, WithTheSystemClockASleepTakesRealTime) {
  Runtime rt(testing::workers(1));
  const auto start = std::chrono::steady_clock::now();
  auto done = asio::co_spawn(
      rt.io(), []() -> awaitable<void> { co_await sleep_for(30ms); }, asio::use_future);
  get_soon(done);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
}

}  // namespace
}  // namespace tessaly::runtime
