#include "core-lib/src/runtime/log_throttle.h"

#include <map>
#include <mutex>
#include <string>

#include "core/src/clock.h"

namespace tessaly::runtime {
namespace {

struct Passed {
  std::string detail;
  std::chrono::steady_clock::time_point at;
};

// Keys are a handful of fixed names, so the table stays small and is never
// pruned.
struct Table {
  std::mutex mu;
  std::map<std::string, Passed, std::less<>> entries;  // guarded by mu
};

Table& table() {
  static Table* t = new Table;  // never destroyed: loops may log during exit
  return *t;
}

}  // namespace

bool throttle_per_key_at(std::string_view key, std::string_view detail,
                         std::chrono::steady_clock::time_point now,
                         std::chrono::steady_clock::duration window) {
  auto& t = table();
  std::lock_guard lock(t.mu);
  auto it = t.entries.find(key);
  if (it != t.entries.end() && it->second.detail == detail) {
    // A clock read on another thread may be slightly behind the stored one.
    const auto elapsed =
        now > it->second.at ? now - it->second.at : std::chrono::steady_clock::duration::zero();
    if (elapsed < window) return false;
  }
  if (it == t.entries.end()) {
    t.entries.emplace(std::string(key), Passed{std::string(detail), now});
  } else {
    it->second = Passed{std::string(detail), now};
  }
  return true;
}

bool throttle_per_key(std::string_view key, std::string_view detail) {
  return throttle_per_key_at(key, detail, clock().steady_now(), kThrottleWindow);
}

}  // namespace tessaly::runtime
