#include "core-lib/src/notes/asset_dates.h"

#include <time.h>

#include <chrono>
#include <string_view>
#include <system_error>

#include "core/src/log.h"
#include "core/src/serial/rfc3339.h"
#include "core/src/text/utf8.h"

namespace tessaly::notes {
namespace {

using namespace std::chrono;

// A cursor over strftime-style numeric fields.
struct Scanner {
  std::string_view s;
  bool number(int min_digits, int max_digits, int& out) {
    int n = 0;
    out = 0;
    while (n < max_digits && n < static_cast<int>(s.size()) && s[n] >= '0' && s[n] <= '9') {
      out = out * 10 + (s[n] - '0');
      ++n;
    }
    if (n < min_digits) return false;
    s.remove_prefix(n);
    return true;
  }
  bool literal(char c) {
    if (s.empty() || s.front() != c) return false;
    s.remove_prefix(1);
    return true;
  }
};

std::optional<sys_days> scan_date(Scanner& in) {
  int y, m, d;
  if (!in.number(4, 4, y) || !in.literal('-') || !in.number(1, 2, m) || !in.literal('-') ||
      !in.number(1, 2, d)) {
    return std::nullopt;
  }
  year_month_day ymd{year(y), month(static_cast<unsigned>(m)), day(static_cast<unsigned>(d))};
  if (!ymd.ok()) return std::nullopt;
  return sys_days(ymd);
}

// "%Y-%m-%dT%H:%M:%S", optionally followed by "." and a fraction, as UTC.
std::optional<sys_seconds> parse_naive(std::string_view text, bool with_fraction) {
  Scanner in{text};
  auto day = scan_date(in);
  int h, mi, sec;
  if (!day || !in.literal('T') || !in.number(1, 2, h) || !in.literal(':') || !in.number(1, 2, mi) ||
      !in.literal(':') || !in.number(1, 2, sec)) {
    return std::nullopt;
  }
  if (h > 23 || mi > 59 || sec > 60) return std::nullopt;
  if (with_fraction) {
    int ignored;
    if (!in.literal('.') || !in.number(1, 9, ignored)) return std::nullopt;
    while (!in.s.empty() && in.s.front() >= '0' && in.s.front() <= '9') in.s.remove_prefix(1);
  }
  if (!in.s.empty()) return std::nullopt;
  // A leap second counts as the last second of its minute.
  return sys_seconds(*day) + hours(h) + minutes(mi) + seconds(sec == 60 ? 59 : sec);
}

// The first ten bytes when they end on a character boundary.
std::optional<std::string_view> first_ten(std::string_view text) {
  if (text.size() < 10) return std::nullopt;
  if (text.size() > 10 && text::is_utf8_continuation(text[10])) {
    return std::nullopt;
  }
  return text.substr(0, 10);
}

std::optional<sys_seconds> parse_instant(std::string_view text) {
  if (auto tp = serial::parse_rfc3339(text)) return floor<seconds>(*tp);
  if (auto t = parse_naive(text, false)) return t;
  if (auto t = parse_naive(text, true)) return t;
  if (auto ten = first_ten(text)) {
    Scanner in{*ten};
    auto day = scan_date(in);
    if (day && in.s.empty()) return sys_seconds(*day);
  }
  return std::nullopt;
}

std::string local_date(sys_seconds t) {
  ::tzset();  // follow the zone in effect now, not the one at start
  const time_t tt = static_cast<time_t>(t.time_since_epoch().count());
  struct tm local {};
  if (!::localtime_r(&tt, &local)) return {};
  char buf[32];
  std::size_t n = ::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
  return std::string(buf, n);
}

}  // namespace

FrontmatterDate parse_frontmatter_datetime(const models::asset::AssetFrontmatter& record) {
  FrontmatterDate out;
  if (record.captured_at) {
    out.raw = *record.captured_at;
  } else if (record.md_created_at) {
    out.raw = *record.md_created_at;
  }
  if (out.raw.empty()) return out;

  auto instant = parse_instant(out.raw);
  if (instant) {
    out.timestamp_ms = instant->time_since_epoch().count() * 1000;
  } else {
    log::get("tessaly::notes")->debug("Failed to parse date: '{}'", out.raw);
  }
  if (out.timestamp_ms > 0) {
    out.date = local_date(*instant);
  } else if (auto ten = first_ten(out.raw)) {
    out.date = std::string(*ten);
  } else {
    out.date = out.raw;
  }
  return out;
}

bool source_file_exists(const models::asset::AssetFrontmatter& record,
                        const std::optional<std::filesystem::path>& voice_memos_folder) {
  if (!record.source_file || !record.voice_source) return true;
  std::filesystem::path path = *record.source_file;
  if (*record.voice_source == models::asset::VoiceSource::AppleVoiceMemos) {
    if (!voice_memos_folder) return true;
    path = *voice_memos_folder / *record.source_file;
  }
  std::error_code ec;
  auto st = std::filesystem::status(path, ec);
  return !ec && std::filesystem::exists(st);
}

}  // namespace tessaly::notes
