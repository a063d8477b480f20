// RFC 3339 date-times: reading any of its forms, writing UTC.
//
// Read: YYYY-MM-DD, a separator ("T", "t" or one space), hh:mm:ss, an
// optional fraction of any number of digits, and a zone ("Z", "z" or +hh:mm /
// -hh:mm). The whole text must match and name a real date and time of day;
// the result is the instant in UTC. A leap second (ss = 60) counts as the
// first second of the next minute, as POSIX time has no place for it.
//
// Precision: instants hold nanoseconds. A fraction of more than 9 digits is
// cut after the ninth (rounded towards the past, never up into the next
// second); shorter ones are exact. So any text reads, and writing it back
// gives the same instant, to the nanosecond.
//
// Range: any year from 0000 to 9999, with the instant in UTC inside those
// years too (a text whose offset carries it past either end does not read,
// since it could not be written back in this form).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/src/serial/instant.h"

namespace tessaly::serial {

// The system clock's time point (nanoseconds; the years 1677 to 2262).
using TimePoint = std::chrono::system_clock::time_point;

// How the UTC offset is written: "+00:00" or "Z".
enum class Offset { plus_zero, z };

// The UTC time with 0, 3, 6 or 9 fraction digits, the fewest that hold the
// nanoseconds exactly: 2024-05-01T12:00:00.500+00:00, ...:00.001, ...:00.000001,
// and none for a whole second. A TimePoint converts implicitly. Years outside
// 0000 to 9999 (only instants made in code have them) are written in ISO
// 8601's expanded form, "+10000-01-01T...", "-0001-12-31T...", which the
// reader does not take.
std::string format_rfc3339_utc(Instant t, Offset offset = Offset::plus_zero);

// The UTC time with exactly `digits` fraction digits (0 to 9; more count as
// 9), the rest of the fraction cut off, not rounded.
std::string format_rfc3339_utc_fixed(Instant t, int digits, Offset offset = Offset::plus_zero);

struct Rfc3339Options {
  // Also take the word "UTC", in any letter case, as the zone.
  bool accept_utc_word = false;
};

// The instant the text names; nullopt for anything that is not an RFC 3339
// date-time within the years 0000 to 9999.
std::optional<Instant> parse_rfc3339_instant(std::string_view text, Rfc3339Options options = {});

// The same on the system clock: also nullopt for instants it cannot hold
// (before 1677-09-21 or after 2262-04-11).
std::optional<TimePoint> parse_rfc3339(std::string_view text, Rfc3339Options options = {});

}  // namespace tessaly::serial
