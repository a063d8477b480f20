#include "core-lib/src/runtime/clock_timer.h"

#include "core/src/clock.h"

namespace tessaly::runtime {
namespace {

// How often a waiter on a clock other than the system's looks at it.
constexpr std::chrono::milliseconds kPollEvery{2};

}  // namespace

awaitable<void> sleep_until(SteadyTime deadline) {
  auto executor = co_await asio::this_coro::executor;
  asio::steady_timer timer(executor);
  for (;;) {
    const Clock& c = clock();
    const SteadyTime now = c.steady_now();
    if (now >= deadline) co_return;
    // The system clock's steady time is the timer's own: one wait suffices
    // (the loop only repeats if the timer woke early).
    const bool system = dynamic_cast<const SystemClock*>(&c) != nullptr;
    timer.expires_after(system ? deadline - now : SteadyDuration(kPollEvery));
    error_code ignored;
    co_await timer.async_wait(asio::redirect_error(use_awaitable, ignored));
  }
}

awaitable<void> sleep_for(SteadyDuration d) {
  // Not a coroutine itself: the deadline is fixed when the sleep is made,
  // not when it is first awaited.
  return sleep_until(clock().steady_now() + d);
}

awaitable<void> Interval::tick() {
  if (!next_) {
    next_ = clock().steady_now() + period_;
    co_return;
  }
  const SteadyTime due = *next_;
  *next_ += period_;
  co_await sleep_until(due);
}

}  // namespace tessaly::runtime
