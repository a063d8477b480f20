#include "core-lib/src/services/registry_index/capture_times.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

#include "core/src/clock.h"
#include "core/src/serial/instant.h"
#include "core/src/serial/rfc3339.h"

namespace tessaly::services::registry_index {

namespace {

// The epoch seconds of 0000-01-01T00:00:00Z and 9999-12-31T23:59:59Z: the
// span a four-digit UTC date can name.
constexpr std::int64_t kFirstUtcSecond = -62167219200;
constexpr std::int64_t kLastUtcSecond = 253402300799;

// Dates are shown for the years -262143 to 262143, as elsewhere in the index.
constexpr long long kMaxLocalYear = 262143;

std::optional<std::string> local_date(std::int64_t seconds) {
  const auto t = static_cast<std::time_t>(seconds);
  if (static_cast<std::int64_t>(t) != seconds) return std::nullopt;
  // localtime_r, unlike mktime, need not look at TZ again: ask it to, so the
  // zone in effect now is the one used.
  tzset();
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return std::nullopt;
  const long long year = static_cast<long long>(tm.tm_year) + 1900;
  if (year > kMaxLocalYear || year < -kMaxLocalYear) return std::nullopt;
  char buf[32];
  const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  if (n == 0) return std::nullopt;
  return std::string(buf, n);
}

std::string today_local() {
  const auto now = std::chrono::floor<std::chrono::seconds>(clock().now());
  return local_date(now.time_since_epoch().count()).value_or("unknown");
}

// Milliseconds of `seconds`, truncated toward zero and saturating.
std::int64_t saturating_millis(double seconds) {
  const double ms = seconds * 1000.0;
  if (std::isnan(ms)) return 0;
  // 2^63 is exact as a double; every double below it converts.
  constexpr double kTwo63 = 9223372036854775808.0;
  if (ms >= kTwo63) return std::numeric_limits<std::int64_t>::max();
  if (ms < -kTwo63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(ms);
}

bool all_digits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

int number_of(std::string_view digits) {
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

}  // namespace

CaptureDate capture_date(std::optional<double> seconds) {
  if (!seconds) return {"unknown", 0};
  CaptureDate out;
  out.timestamp_ms = saturating_millis(*seconds);
  std::optional<std::string> date;
  if (const auto whole = whole_seconds(*seconds)) date = local_date(*whole);
  out.date = date ? std::move(*date) : today_local();
  return out;
}

std::optional<std::int64_t> local_day_start(std::string_view day, bool day_after) {
  if (day.size() != 10 || day[4] != '-' || day[7] != '-') return std::nullopt;
  const auto y = day.substr(0, 4), m = day.substr(5, 2), d = day.substr(8, 2);
  if (!all_digits(y) || !all_digits(m) || !all_digits(d)) return std::nullopt;
  const std::chrono::year_month_day ymd{std::chrono::year(number_of(y)),
                                        std::chrono::month(static_cast<unsigned>(number_of(m))),
                                        std::chrono::day(static_cast<unsigned>(number_of(d)))};
  if (!ymd.ok()) return std::nullopt;
  std::tm tm{};
  tm.tm_year = number_of(y) - 1900;
  tm.tm_mon = number_of(m) - 1;
  tm.tm_mday = number_of(d) + (day_after ? 1 : 0);  // mktime carries into the next month
  tm.tm_isdst = -1;                                 // let the zone decide
  const std::time_t t = std::mktime(&tm);
  // -1 is also one second before 1970 UTC, never a local midnight in a zone
  // whose offset is whole minutes.
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<std::int64_t>(t);
}

std::optional<std::int64_t> whole_seconds(double seconds) {
  if (std::isnan(seconds)) return std::nullopt;
  const double whole = std::trunc(seconds);
  constexpr double kTwo63 = 9223372036854775808.0;
  if (whole >= kTwo63 || whole < -kTwo63) return std::nullopt;
  return static_cast<std::int64_t>(whole);
}

std::optional<std::string> utc_date(std::int64_t seconds) {
  if (seconds < kFirstUtcSecond || seconds > kLastUtcSecond) return std::nullopt;
  const auto day = std::chrono::floor<std::chrono::days>(
      std::chrono::sys_seconds(std::chrono::seconds(seconds)));
  const std::chrono::year_month_day ymd{day};
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
}

std::optional<std::string> utc_date_time(std::int64_t seconds) {
  if (seconds < kFirstUtcSecond || seconds > kLastUtcSecond) return std::nullopt;
  return serial::format_rfc3339_utc(
      serial::Instant::from_parts(std::chrono::sys_seconds(std::chrono::seconds(seconds)), 0));
}

CaptureRange capture_range(const std::optional<std::string>& date_from,
                           const std::optional<std::string>& date_to) {
  CaptureRange out;
  if (date_from) out.from = local_day_start(*date_from);
  if (date_to) out.until = local_day_start(*date_to, true);
  return out;
}

}  // namespace tessaly::services::registry_index
