#include "core/src/serial/rfc3339.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

namespace tessaly::serial {
namespace {
using namespace std::chrono;

// 0000-01-01T00:00:00Z and 9999-12-31T23:59:59Z, in seconds since 1970.
constexpr int64_t kFirstSecond = -62'167'219'200;
constexpr int64_t kLastSecond = 253'402'300'799;

struct Civil {
  int64_t year;
  unsigned month;
  unsigned day;
};

// The date of a day counted from 1970-01-01, in 64 bits throughout so that
// any day an Instant can hold has one (chrono's year stops at 32767).
Civil civil_from_days(int64_t z) {
  z += 719'468;
  const int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
  const auto doe = static_cast<unsigned>(z - era * 146'097);                     // [0, 146096]
  const unsigned yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;  // [0, 399]
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                  // [0, 365]
  const unsigned mp = (5 * doy + 2) / 153;                                       // [0, 11]
  const unsigned day = doy - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

std::string format(Instant t, int digits, Offset offset) {
  const int64_t secs = t.seconds().time_since_epoch().count();
  int64_t days = secs / 86'400;
  int64_t of_day = secs % 86'400;
  if (of_day < 0) {
    of_day += 86'400;
    days -= 1;
  }
  const Civil date = civil_from_days(days);
  std::string out = date.year >= 0 && date.year <= 9999 ? fmt::format("{:04}", date.year)
                                                        : fmt::format("{:+05}", date.year);
  out += fmt::format("-{:02}-{:02}T{:02}:{:02}:{:02}", date.month, date.day, of_day / 3600,
                     of_day / 60 % 60, of_day % 60);
  if (digits > 0) {
    out += '.';
    out += fmt::format("{:09}", t.subsecond_nanos()).substr(0, static_cast<size_t>(digits));
  }
  out += offset == Offset::z ? "Z" : "+00:00";
  return out;
}

// Reads exactly `count` ASCII digits at `pos`, moving past them.
bool digits(std::string_view s, size_t& pos, int count, int& value) {
  if (pos + static_cast<size_t>(count) > s.size()) return false;
  value = 0;
  for (int i = 0; i < count; ++i) {
    char c = s[pos + static_cast<size_t>(i)];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  pos += static_cast<size_t>(count);
  return true;
}

bool literal(std::string_view s, size_t& pos, char c) {
  if (pos >= s.size() || s[pos] != c) return false;
  ++pos;
  return true;
}

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'a' && x <= 'z' ? x - 32 : x) == (y >= 'a' && y <= 'z' ? y - 32 : y);
         });
}

// Reads the zone at `pos` to the end of the text: its offset east of UTC.
std::optional<minutes> zone(std::string_view s, size_t pos, const Rfc3339Options& options) {
  std::string_view rest = s.substr(pos);
  if (rest == "Z" || rest == "z") return minutes(0);
  if (options.accept_utc_word && iequals(rest, "UTC")) return minutes(0);
  if (rest.size() != 6 || (rest[0] != '+' && rest[0] != '-')) return std::nullopt;
  size_t p = 1;
  int hh = 0, mm = 0;
  if (!digits(rest, p, 2, hh) || !literal(rest, p, ':') || !digits(rest, p, 2, mm))
    return std::nullopt;
  if (hh > 23 || mm > 59) return std::nullopt;
  minutes offset = hours(hh) + minutes(mm);
  return rest[0] == '-' ? -offset : offset;
}

}  // namespace

std::string format_rfc3339_utc(Instant t, Offset offset) {
  const int32_t nanos = t.subsecond_nanos();
  int digits = nanos == 0 ? 0 : nanos % 1'000'000 == 0 ? 3 : nanos % 1'000 == 0 ? 6 : 9;
  return format(t, digits, offset);
}

std::string format_rfc3339_utc_fixed(Instant t, int digits, Offset offset) {
  return format(t, std::clamp(digits, 0, 9), offset);
}

std::optional<Instant> parse_rfc3339_instant(std::string_view s, Rfc3339Options options) {
  size_t pos = 0;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  if (!digits(s, pos, 4, y) || !literal(s, pos, '-') || !digits(s, pos, 2, mo) ||
      !literal(s, pos, '-') || !digits(s, pos, 2, d)) {
    return std::nullopt;
  }
  if (pos >= s.size() || (s[pos] != 'T' && s[pos] != 't' && s[pos] != ' ')) return std::nullopt;
  ++pos;
  if (!digits(s, pos, 2, h) || !literal(s, pos, ':') || !digits(s, pos, 2, mi) ||
      !literal(s, pos, ':') || !digits(s, pos, 2, sec)) {
    return std::nullopt;
  }
  int64_t nanos = 0;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    int count = 0;
    for (; pos < s.size() && s[pos] >= '0' && s[pos] <= '9'; ++pos, ++count) {
      if (count < 9) nanos = nanos * 10 + (s[pos] - '0');  // later digits are cut
    }
    if (count == 0) return std::nullopt;
    for (int i = count; i < 9; ++i) nanos *= 10;
  }
  auto offset = zone(s, pos, options);
  if (!offset) return std::nullopt;

  const year_month_day ymd{year(y), month(static_cast<unsigned>(mo)),
                           day(static_cast<unsigned>(d))};
  if (!ymd.ok() || h > 23 || mi > 59 || sec > 60) return std::nullopt;

  const int64_t secs =
      (sys_days(ymd).time_since_epoch() + hours(h) + minutes(mi) + seconds(sec) - *offset).count();
  if (secs < kFirstSecond || secs > kLastSecond) return std::nullopt;
  return Instant::from_parts(sys_seconds(seconds(secs)), nanos);
}

std::optional<TimePoint> parse_rfc3339(std::string_view text, Rfc3339Options options) {
  auto instant = parse_rfc3339_instant(text, options);
  if (!instant) return std::nullopt;
  return instant->to_time_point();
}

}  // namespace tessaly::serial
