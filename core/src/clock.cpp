#include "core/src/clock.h"

#include <atomic>

namespace tessaly {
namespace {

const SystemClock kSystemClock;
std::atomic<const Clock*> g_clock{&kSystemClock};

}  // namespace

const Clock& clock() {
  return *g_clock.load(std::memory_order_acquire);
}

ScopedClock::ScopedClock(const Clock& c) : previous_(g_clock.exchange(&c)) {}

ScopedClock::~ScopedClock() {
  g_clock.store(previous_);
}

}  // namespace tessaly
