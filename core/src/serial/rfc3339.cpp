#include "core/src/serial/rfc3339.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace tessaly::serial {
namespace {
using namespace std::chrono;

// Whole seconds since the epoch (rounded down, so times before 1970 keep a
// fraction that counts forward from their second) and the nanoseconds past
// them. Plain integer arithmetic: chrono's floor would overflow within a
// second of the clock's earliest instant.
struct Split {
  sys_seconds secs;
  int64_t nanos;
};

Split split(TimePoint tp) {
  const int64_t ns = duration_cast<nanoseconds>(tp.time_since_epoch()).count();
  int64_t nanos = ns % 1'000'000'000;
  int64_t secs = ns / 1'000'000'000;
  if (nanos < 0) {
    nanos += 1'000'000'000;
    secs -= 1;
  }
  return {sys_seconds(seconds(secs)), nanos};
}

std::string format(TimePoint tp, int digits, Offset offset) {
  const auto [secs, nanos] = split(tp);
  const auto day = floor<days>(secs);
  const year_month_day ymd{day};
  const hh_mm_ss tod{secs - day};

  char buf[64];
  int n =
      std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(ymd.year()),
                    static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                    static_cast<int>(tod.hours().count()), static_cast<int>(tod.minutes().count()),
                    static_cast<int>(tod.seconds().count()));
  std::string out(buf, static_cast<size_t>(n));
  if (digits > 0) {
    char frac[16];
    std::snprintf(frac, sizeof frac, ".%09lld", static_cast<long long>(nanos));
    out.append(frac, static_cast<size_t>(1 + digits));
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

std::string format_rfc3339_utc(TimePoint tp, Offset offset) {
  const int64_t nanos = split(tp).nanos;
  int digits = nanos == 0 ? 0 : nanos % 1'000'000 == 0 ? 3 : nanos % 1'000 == 0 ? 6 : 9;
  return format(tp, digits, offset);
}

std::string format_rfc3339_utc_fixed(TimePoint tp, int digits, Offset offset) {
  return format(tp, std::clamp(digits, 0, 9), offset);
}

std::optional<TimePoint> parse_rfc3339(std::string_view s, Rfc3339Options options) {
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
      if (count == 9) return std::nullopt;
      nanos = nanos * 10 + (s[pos] - '0');
    }
    if (count == 0) return std::nullopt;
    for (int i = count; i < 9; ++i) nanos *= 10;
  }
  auto offset = zone(s, pos, options);
  if (!offset) return std::nullopt;

  const year_month_day ymd{year(y), month(static_cast<unsigned>(mo)),
                           day(static_cast<unsigned>(d))};
  if (!ymd.ok() || h > 23 || mi > 59 || sec > 60) return std::nullopt;

  int64_t secs =
      (sys_days(ymd).time_since_epoch() + hours(h) + minutes(mi) + seconds(sec) - *offset).count();
  // The nanosecond count is computed with checks, so an instant the clock
  // cannot hold (the year 9999, say) gives nullopt instead of wrapping around.
  // Before 1970 the fraction is borrowed from the next second first, since
  // the clock's earliest instant is not a whole second.
  if (secs < 0 && nanos > 0) {
    secs += 1;
    nanos -= 1'000'000'000;
  }
  int64_t total = 0;
  if (__builtin_mul_overflow(secs, int64_t{1'000'000'000}, &total) ||
      __builtin_add_overflow(total, nanos, &total)) {
    return std::nullopt;
  }
  return TimePoint(duration_cast<TimePoint::duration>(nanoseconds(total)));
}

}  // namespace tessaly::serial
