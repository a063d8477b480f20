// RFC 3339 date-times over std::chrono::system_clock (nanoseconds on Linux,
// which covers the years 1677 to 2262).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly::serial {

using TimePoint = std::chrono::system_clock::time_point;

// How the UTC offset is written: "+00:00" or "Z".
enum class Offset { plus_zero, z };

// The UTC time with 0, 3, 6 or 9 fraction digits, the fewest that hold the
// nanoseconds exactly: 2024-05-01T12:00:00.500+00:00, ...:00.001, ...:00.000001,
// and none for a whole second.
std::string format_rfc3339_utc(TimePoint tp, Offset offset = Offset::plus_zero);

// The UTC time with exactly `digits` fraction digits (0 to 9; more count as
// 9), the rest of the fraction cut off, not rounded.
std::string format_rfc3339_utc_fixed(TimePoint tp, int digits, Offset offset = Offset::plus_zero);

struct Rfc3339Options {
  // Also take the word "UTC", in any letter case, as the zone.
  bool accept_utc_word = false;
};

// Reads YYYY-MM-DD, a separator ("T", "t" or one space), hh:mm:ss, an optional
// fraction of 1 to 9 digits, and a zone ("Z", "z" or +hh:mm / -hh:mm). The
// whole text must match and name a real date and time of day; the result is
// the instant in UTC. A leap second (ss = 60) counts as the first second of
// the next minute, as POSIX time has no place for it. nullopt for anything
// else, including instants the clock cannot hold.
std::optional<TimePoint> parse_rfc3339(std::string_view text, Rfc3339Options options = {});

}  // namespace tessaly::serial
