#include "core-lib/src/photos/photo_and_commit_dates.h"

#include <fmt/format.h>

#include <charconv>
#include <chrono>

#include "core/src/serial/rfc3339.h"

namespace tessaly::photos {
namespace {

namespace chr = std::chrono;

// EXIF writers pad fields with NUL bytes as well as spaces.
std::string_view trim(std::string_view s) {
  constexpr std::string_view kSpaceOrNul{" \t\r\n\v\f\0", 7};
  const std::size_t first = s.find_first_not_of(kSpaceOrNul);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kSpaceOrNul) - first + 1);
}

// Reads `min` to `max` decimal digits at the front of `s` and moves past them.
std::optional<int> take_number(std::string_view& s, std::size_t min, std::size_t max) {
  std::size_t n = 0;
  while (n < s.size() && n < max && s[n] >= '0' && s[n] <= '9') ++n;
  if (n < min) return std::nullopt;
  int v = 0;
  std::from_chars(s.data(), s.data() + n, v);
  s.remove_prefix(n);
  return v;
}

bool take_char(std::string_view& s, char c) {
  if (s.empty() || s.front() != c) return false;
  s.remove_prefix(1);
  return true;
}

struct LocalDateTime {
  chr::year_month_day date;
  chr::seconds time_of_day;
};

// "YYYY<sep>MM<sep>DD HH:MM:SS" with a four-digit year and one- or
// two-digit fields; nullopt unless it names a real date and time of day.
std::optional<LocalDateTime> parse_local(std::string_view s, char date_sep) {
  const auto y = take_number(s, 4, 4);
  if (!y || !take_char(s, date_sep)) return std::nullopt;
  const auto mo = take_number(s, 1, 2);
  if (!mo || !take_char(s, date_sep)) return std::nullopt;
  const auto d = take_number(s, 1, 2);
  if (!d || !take_char(s, ' ')) return std::nullopt;
  const auto h = take_number(s, 1, 2);
  if (!h || !take_char(s, ':')) return std::nullopt;
  const auto mi = take_number(s, 1, 2);
  if (!mi || !take_char(s, ':')) return std::nullopt;
  const auto sec = take_number(s, 1, 2);
  if (!sec || !s.empty()) return std::nullopt;

  const chr::year_month_day date{chr::year(*y), chr::month(static_cast<unsigned>(*mo)),
                                 chr::day(static_cast<unsigned>(*d))};
  if (!date.ok() || *h > 23 || *mi > 59 || *sec > 59) return std::nullopt;
  return LocalDateTime{date, chr::hours(*h) + chr::minutes(*mi) + chr::seconds(*sec)};
}

// The offset of an RFC 3339 text that has already been read whole: its
// trailing "Z" or "+hh:mm" / "-hh:mm", in seconds east of UTC.
std::int64_t offset_suffix_seconds(std::string_view text) {
  const char last = text.back();
  if (last == 'Z' || last == 'z') return 0;
  const std::string_view tail = text.substr(text.size() - 6);  // "+hh:mm"
  const int hh = (tail[1] - '0') * 10 + (tail[2] - '0');
  const int mm = (tail[4] - '0') * 10 + (tail[5] - '0');
  const std::int64_t seconds = hh * 3600 + mm * 60;
  return tail[0] == '-' ? -seconds : seconds;
}

struct Instant {
  chr::sys_seconds utc;
  std::int64_t offset;  // seconds east of UTC, as the text wrote it
};

std::optional<Instant> parse_rfc3339_with_offset(std::string_view text) {
  const auto tp = serial::parse_rfc3339(text);
  if (!tp) return std::nullopt;
  return Instant{chr::floor<chr::seconds>(*tp), offset_suffix_seconds(text)};
}

std::string format_date(chr::year_month_day d) {
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(d.year()),
                     static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
}

// "+hh:mm" or, with `colon` false, "+hhmm"; zero is written with "+".
std::string format_offset(std::int64_t offset, bool colon) {
  const char sign = offset < 0 ? '-' : '+';
  const std::int64_t a = offset < 0 ? -offset : offset;
  return fmt::format("{}{:02}{}{:02}", sign, a / 3600, colon ? ":" : "", a % 3600 / 60);
}

}  // namespace

std::optional<std::string> exif_datetime_rfc3339(std::string_view datetime_text,
                                                 std::optional<std::string_view> offset_text,
                                                 std::int64_t fallback_offset) {
  const std::string_view text = trim(datetime_text);
  auto local = parse_local(text, ':');
  if (!local) local = parse_local(text, '-');
  if (!local || local->date.year() < chr::year(1971)) return std::nullopt;

  std::int64_t offset = fallback_offset;
  if (offset_text) {
    // An offset reads when it completes a date-time; anything else keeps the fallback.
    const std::string probe = "2000-01-01T00:00:00" + std::string(trim(*offset_text));
    if (const auto at = parse_rfc3339_with_offset(probe)) offset = at->offset;
  }
  if (offset <= -86400 || offset >= 86400) return std::nullopt;

  const auto tod = chr::hh_mm_ss<chr::seconds>(local->time_of_day);
  return fmt::format("{}T{:02}:{:02}:{:02}{}", format_date(local->date), tod.hours().count(),
                     tod.minutes().count(), tod.seconds().count(), format_offset(offset, true));
}

std::optional<BreadcrumbEntry> git_log_line_entry(std::string_view line,
                                                  const std::optional<std::string>& author_filter,
                                                  std::string_view repo_name,
                                                  std::unordered_set<std::string>& seen) {
  const std::size_t first = line.find('|');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = line.find('|', first + 1);
  if (second == std::string_view::npos) return std::nullopt;

  const std::string_view hash = line.substr(0, first);
  const std::string_view date = line.substr(first + 1, second - first - 1);
  std::string_view subject = line.substr(second + 1);
  std::string_view email;
  // The e-mail is the last piece: a "|" inside the subject stays in it.
  if (const std::size_t last = subject.rfind('|'); last != std::string_view::npos) {
    email = subject.substr(last + 1);
    subject = subject.substr(0, last);
  }

  if (!seen.emplace(hash).second) return std::nullopt;
  if (author_filter && !author_filter->empty() && *author_filter != email) return std::nullopt;
  const auto at = parse_rfc3339_with_offset(date);
  if (!at) return std::nullopt;

  const auto local_day = chr::floor<chr::days>(at->utc + chr::seconds(at->offset));
  BreadcrumbEntry entry;
  entry.source = "Git";
  entry.source_detail = std::string(repo_name);
  entry.date = format_date(chr::year_month_day(local_day));
  entry.text = std::string(subject);
  entry.tz = format_offset(at->offset, false);
  entry.ts = at->utc.time_since_epoch().count();
  return entry;
}

}  // namespace tessaly::photos
