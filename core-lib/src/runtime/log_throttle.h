// A process-wide gate for messages that background loops would otherwise
// log on every pass: it lets a message through once per window for its key,
// and again as soon as what it says changes.
#pragma once

#include <chrono>
#include <string_view>

namespace tessaly::runtime {

inline constexpr std::chrono::seconds kThrottleWindow{600};

// True when the caller should log now: the first call for `key`, a call
// whose `detail` differs from the last one that passed, or one made
// `window` or more after the last pass. Calls that return false leave the
// window where it was. `now` is a monotonic instant. Any thread.
bool throttle_per_key_at(std::string_view key, std::string_view detail,
                         std::chrono::steady_clock::time_point now,
                         std::chrono::steady_clock::duration window);

// throttle_per_key_at with tessaly::clock()'s monotonic time and a window of
// ten minutes.
bool throttle_per_key(std::string_view key, std::string_view detail);

}  // namespace tessaly::runtime
