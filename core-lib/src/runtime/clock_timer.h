// Waiting on the process's clock (core/src/clock.h) from a coroutine.
//
// With the system clock a wait is an Asio timer. With any other clock (a
// test's ManualClock, the file-driven clock of whole-program tests) the
// waiter looks at the clock every few milliseconds of real time, so a test
// that moves the clock forward wakes it at once instead of waiting out the
// real interval.
#pragma once

#include <chrono>
#include <optional>

#include "core-lib/src/runtime/asio.h"

namespace tessaly::runtime {

using SteadyTime = std::chrono::steady_clock::time_point;
using SteadyDuration = std::chrono::steady_clock::duration;

// Completes once clock().steady_now() has reached `deadline` (at once when
// it already has).
awaitable<void> sleep_until(SteadyTime deadline);
// Counts from when it is called.
awaitable<void> sleep_for(SteadyDuration d);

// A periodic tick on the process's clock: the first tick completes at once,
// then one every `period` counted from the first. Ticks that come late are
// delivered one after another, each like any other tick. One coroutine at a
// time may wait on an Interval.
class Interval {
 public:
  explicit Interval(SteadyDuration period) : period_(period) {}
  awaitable<void> tick();

 private:
  SteadyDuration period_;
  std::optional<SteadyTime> next_;
};

}  // namespace tessaly::runtime
