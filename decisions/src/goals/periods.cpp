#include "decisions/src/goals/periods.h"

#include <fmt/format.h>

#include "core/src/text/letter_case.h"
#include "core/src/text/letters.h"
#include "core/src/text/utf8.h"
#include "core/src/text/white_space.h"

namespace tessaly::decisions::goals {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::int64_t year_of_days(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Monday of ISO week 1 of `year`: the week that holds 4 January.
std::int64_t iso_week_one_monday(std::int64_t year) {
  const std::int64_t jan4 = days_from_civil(year, 1, 4);
  const std::int64_t weekday = ((jan4 + 3) % 7 + 7) % 7;  // 0 is Monday
  return jan4 - weekday;
}

std::optional<std::int64_t> parse_iso_date(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  auto number = [&](std::size_t from, std::size_t n) -> std::optional<unsigned> {
    unsigned v = 0;
    for (std::size_t i = from; i < from + n; ++i) {
      if (s[i] < '0' || s[i] > '9') return std::nullopt;
      v = v * 10 + static_cast<unsigned>(s[i] - '0');
    }
    return v;
  };
  auto y = number(0, 4), m = number(5, 2), d = number(8, 2);
  if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1) return std::nullopt;
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (*y % 4 == 0 && *y % 100 != 0) || *y % 400 == 0;
  if (*d > kDays[*m - 1] + (*m == 2 && leap ? 1 : 0)) return std::nullopt;
  return days_from_civil(*y, *m, *d);
}

}  // namespace

std::string_view period_word(PeriodKind kind) {
  switch (kind) {
    case PeriodKind::Week:
      return "week";
    case PeriodKind::Sprint:
      return "sprint";
    case PeriodKind::Cycle:
      return "cycle";
  }
  return "week";
}

std::optional<PeriodKind> parse_goal_period_kind(std::string_view word) {
  const std::string w = text::ascii_lower(text::trim_white_space(word));
  if (w == "week") return PeriodKind::Week;
  if (w == "sprint") return PeriodKind::Sprint;
  if (w == "cycle") return PeriodKind::Cycle;
  return std::nullopt;
}

std::optional<std::string> current_period_label(std::string_view date, PeriodKind kind) {
  auto d = parse_iso_date(date);
  if (!d) return std::nullopt;
  const std::int64_t monday = *d - ((*d + 3) % 7 + 7) % 7;
  const std::int64_t year = year_of_days(monday + 3);
  const std::int64_t w1 = iso_week_one_monday(year);
  const std::int64_t length = kind == PeriodKind::Week ? 7 : kind == PeriodKind::Sprint ? 14 : 42;
  const std::int64_t number = floor_div(monday - w1, length) + 1;
  const char letter = kind == PeriodKind::Week ? 'W' : kind == PeriodKind::Sprint ? 'S' : 'C';
  return fmt::format("{}-{}{:02}", year, letter, number);
}

std::string title_slug(std::string_view title) {
  std::string out;
  std::size_t i = 0;
  while (i < title.size()) {
    std::size_t start = i;
    char32_t c = text::decode_utf8(title, i);
    if (text::is_letter_or_digit(c)) {
      out += text::unicode_lower(title.substr(start, i - start));
    } else if (!out.empty() && out.back() != '-') {
      out += '-';
    }
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

}  // namespace tessaly::decisions::goals
