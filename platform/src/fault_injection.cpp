#include "platform/src/fault_injection.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace tessaly::platform::faults {
namespace {

struct Armed {
  int error = 0;
  int remaining = 0;
};

struct State {
  std::mutex mu;
  std::map<std::string, Armed, std::less<>> armed;  // guarded by mu
  // Lets take() skip the mutex when nothing is armed, which is always so
  // outside tests.
  std::atomic<int> armed_count{0};
};

State& state() {
  static State s;
  return s;
}

}  // namespace

void fail_next(std::string_view operation, int error, int count) {
  auto& s = state();
  std::lock_guard lock(s.mu);
  if (count <= 0) {
    s.armed.erase(std::string(operation));
  } else {
    s.armed[std::string(operation)] = Armed{error, count};
  }
  s.armed_count.store(static_cast<int>(s.armed.size()));
}

void clear() {
  auto& s = state();
  std::lock_guard lock(s.mu);
  s.armed.clear();
  s.armed_count.store(0);
}

int take(std::string_view operation) {
  auto& s = state();
  if (s.armed_count.load() == 0) return 0;
  std::lock_guard lock(s.mu);
  auto it = s.armed.find(operation);
  if (it == s.armed.end()) return 0;
  int error = it->second.error;
  if (--it->second.remaining == 0) s.armed.erase(it);
  s.armed_count.store(static_cast<int>(s.armed.size()));
  return error;
}

}  // namespace tessaly::platform::faults
