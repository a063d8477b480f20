// Instants as records hold them. The system clock's time_point counts
// nanoseconds in 64 bits and so covers only the years 1677 to 2262; a hand
// edited `transcribed_at: 0001-01-01T00:00:00Z` must still read. An Instant
// keeps whole seconds and the nanoseconds past them separately, so it holds
// every year a date-time can name (0000 to 9999, and far beyond) at the
// clock's own precision.
#pragma once

#include <chrono>
#include <compare>
#include <concepts>
#include <cstdint>
#include <optional>
#include <ratio>

namespace tessaly::serial {

namespace detail {
// Tick lengths an Instant takes exactly: whole seconds (or multiples), or a
// whole number of nanoseconds that divides a second (ms, us, ns).
template <class Period>
concept ExactInInstant = (Period::den == 1) || (Period::num == 1 && Period::den <= 1'000'000'000 &&
                                                1'000'000'000 % Period::den == 0);
}  // namespace detail

class Instant {
 public:
  // 1970-01-01T00:00:00Z.
  constexpr Instant() = default;

  // Every system-clock time point converts implicitly and exactly: the
  // clock's now(), `sys_days(2024y / 5 / 1) + 10h + 250ms`, ...
  template <std::integral Rep, class Period>
  requires detail::ExactInInstant<Period>
  constexpr Instant(
      std::chrono::time_point<std::chrono::system_clock, std::chrono::duration<Rep, Period>> tp) {
    const std::int64_t count = static_cast<std::int64_t>(tp.time_since_epoch().count());
    if constexpr (Period::den == 1) {
      seconds_ = std::chrono::sys_seconds(std::chrono::seconds(count * Period::num));
    } else {
      constexpr std::int64_t per_second = Period::den;
      std::int64_t secs = count / per_second;
      std::int64_t rest = count % per_second;
      if (rest < 0) {  // round down, so the fraction counts forward from its second
        rest += per_second;
        secs -= 1;
      }
      seconds_ = std::chrono::sys_seconds(std::chrono::seconds(secs));
      nanos_ = static_cast<std::int32_t>(rest * (1'000'000'000 / per_second));
    }
  }

  // `nanos` past `seconds`, 0 to 999'999'999 (others are brought into range).
  static constexpr Instant from_parts(std::chrono::sys_seconds seconds, std::int64_t nanos) {
    Instant out;
    std::int64_t secs = seconds.time_since_epoch().count() + nanos / 1'000'000'000;
    nanos %= 1'000'000'000;
    if (nanos < 0) {
      nanos += 1'000'000'000;
      secs -= 1;
    }
    out.seconds_ = std::chrono::sys_seconds(std::chrono::seconds(secs));
    out.nanos_ = static_cast<std::int32_t>(nanos);
    return out;
  }

  // The whole second it falls in (rounded down, also before 1970).
  constexpr std::chrono::sys_seconds seconds() const { return seconds_; }
  // The nanoseconds past that second: 0 to 999'999'999.
  constexpr std::int32_t subsecond_nanos() const { return nanos_; }

  // The same instant on the system clock; none outside the clock's years.
  std::optional<std::chrono::system_clock::time_point> to_time_point() const;

  friend constexpr bool operator==(const Instant&, const Instant&) = default;
  friend constexpr std::strong_ordering operator<=>(const Instant&, const Instant&) = default;

 private:
  std::chrono::sys_seconds seconds_{};
  std::int32_t nanos_ = 0;
};

}  // namespace tessaly::serial
