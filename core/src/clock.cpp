#include "core/src/clock.h"

#include <atomic>
#include <charconv>
#include <fstream>
#include <iterator>
#include <string>

namespace tessaly {
namespace {

const SystemClock kSystemClock;
std::atomic<const Clock*> g_clock{&kSystemClock};

}  // namespace

std::chrono::seconds FileOffsetClock::offset() const {
  std::ifstream in(file_);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  long long seconds = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (ec != std::errc() || end != text.data() + text.size()) return std::chrono::seconds(0);
  return std::chrono::seconds(seconds);
}

std::chrono::system_clock::time_point FileOffsetClock::now() const {
  return std::chrono::system_clock::now() + offset();
}

std::chrono::steady_clock::time_point FileOffsetClock::steady_now() const {
  return std::chrono::steady_clock::now() + offset();
}

const Clock& clock() {
  return *g_clock.load(std::memory_order_acquire);
}

ScopedClock::ScopedClock(const Clock& c) : previous_(g_clock.exchange(&c)) {}

ScopedClock::~ScopedClock() {
  g_clock.store(previous_);
}

}  // namespace tessaly
