#include "core/src/serial/instant.h"

namespace tessaly::serial {

std::optional<std::chrono::system_clock::time_point> Instant::to_time_point() const {
  using std::chrono::system_clock;
  static_assert(std::is_same_v<system_clock::duration, std::chrono::nanoseconds>);
  std::int64_t secs = seconds_.time_since_epoch().count();
  std::int64_t nanos = nanos_;
  // Before 1970 the fraction is borrowed from the next second first, since
  // the clock's earliest instant is not a whole second.
  if (secs < 0 && nanos > 0) {
    secs += 1;
    nanos -= 1'000'000'000;
  }
  std::int64_t total = 0;
  if (__builtin_mul_overflow(secs, std::int64_t{1'000'000'000}, &total) ||
      __builtin_add_overflow(total, nanos, &total)) {
    return std::nullopt;
  }
  return system_clock::time_point(system_clock::duration(total));
}

}  // namespace tessaly::serial
