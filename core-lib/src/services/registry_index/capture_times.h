// Capture times of index rows as the readers show them, and the calendar
// days the listings filter by.
//
// `captured_at` holds signed 64-bit seconds since the Unix epoch. Item dates
// and the day bounds of the listings use the machine's local time zone (as
// TZ says at the time of the call); the year bands and the transcription
// listing use UTC. Date ranges are half-open: a day runs from its local
// midnight up to, not including, the next one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly::services::registry_index {

// The `date` and `timestamp` of an item.
struct CaptureDate {
  std::string date;               // local "%Y-%m-%d"; "unknown" without a capture time
  std::int64_t timestamp_ms = 0;  // 0 without a capture time
  bool operator==(const CaptureDate&) const = default;
};

// From a capture time in seconds (possibly fractional): the milliseconds
// truncated toward zero, saturating at the ends of the 64-bit range (NaN
// gives 0); the local calendar date of the whole seconds, or today's local
// date (by the process clock) when those seconds name no date.
CaptureDate capture_date(std::optional<double> seconds);

// The epoch second of the local midnight that starts `day` ("YYYY-MM-DD",
// a real calendar date), or with `day_after` the one that starts the
// following day. None for any other text. Where the zone skips midnight the
// day starts at the first local time that exists.
std::optional<std::int64_t> local_day_start(std::string_view day, bool day_after = false);

// A capture time's whole seconds, truncated toward zero; none for NaN or a
// value outside the signed 64-bit range.
std::optional<std::int64_t> whole_seconds(double seconds);

// The UTC calendar date "%Y-%m-%d" of epoch second `seconds`; none outside
// the years 0000 to 9999.
std::optional<std::string> utc_date(std::int64_t seconds);

// The UTC date-time "2024-05-01T08:30:00+00:00" of epoch second `seconds`;
// none outside the years 0000 to 9999.
std::optional<std::string> utc_date_time(std::int64_t seconds);

// The half-open bounds of a listing's inclusive day range: `from` is the
// start of `date_from`, `until` the start of the day after `date_to`. A day
// that does not parse leaves its bound open.
struct CaptureRange {
  std::optional<std::int64_t> from;
  std::optional<std::int64_t> until;
};
CaptureRange capture_range(const std::optional<std::string>& date_from,
                           const std::optional<std::string>& date_to);

}  // namespace tessaly::services::registry_index
