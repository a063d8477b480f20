#include "decisions/src/books/set_names.h"

#include <algorithm>
#include <array>

#include "core/src/text/letter_case.h"
#include "core/src/text/white_space.h"

namespace tessaly::decisions::books {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool holds_separator(std::string_view s) {
  return s.find('/') != std::string_view::npos || s.find('\\') != std::string_view::npos;
}

// What a money set keeps in its own folder; a set named like one of them
// would collide with it.
constexpr std::array<std::string_view, 24> kMoneySetEntries = {
    "round.md",   "ledger.md",   "accepted.md", "favours.md", "axes.md", "requests.md",
    "actions.md", "rows",        "reports",     "items",      "views",   "raw",
    "asks",       "evidence",    "lines",       "share",      "phone",   "bills.md",
    "bills",      "bills/files", "holdings",    "debts.md",   "costs",   "research",
};

constexpr std::array<std::string_view, 7> kHouseholdReserved = {
    "sets", "areas", "phone", "share", "studios", "workstreams", "first-answer",
};

bool reserved_money_name(std::string_view name) {
  std::string_view trimmed = text::trim_white_space(name);
  if (trimmed.empty() || trimmed == "." || trimmed == ".." || holds_separator(trimmed)) return true;
  const std::string lower = text::unicode_lower(trimmed);
  if (lower == "sets") return true;
  for (std::string_view entry : kMoneySetEntries) {
    std::string_view first = entry.substr(0, entry.find('/'));
    std::string_view stem = first.substr(0, first.find(".md"));
    if (lower == first || lower == stem) return true;
  }
  return false;
}

bool reserved_household_name(std::string_view name) {
  const std::string lower = text::unicode_lower(text::trim_white_space(name));
  if (lower.empty() || holds_separator(lower) || lower.front() == '.') return true;
  return std::find(kHouseholdReserved.begin(), kHouseholdReserved.end(), lower) !=
         kHouseholdReserved.end();
}

}  // namespace

std::string_view set_kind_folder(SetKind kind) {
  switch (kind) {
    case SetKind::Books:
      return "Notes/bookkeeping/books";
    case SetKind::Money:
      return "Notes/money/sets";
    case SetKind::Household:
      return "Notes/ostrel/sets";
  }
  return "Notes/bookkeeping/books";
}

bool is_period_id(std::string_view t) {
  auto year = [&] { return std::all_of(t.begin(), t.begin() + 4, is_digit); };
  if (t.size() == 4) return year();
  if (t.size() != 7 || !year() || t[4] != '-') return false;
  if (is_digit(t[5]) && is_digit(t[6])) return true;
  return (t[5] == 'q' || t[5] == 'Q') && is_digit(t[6]);
}

bool reserved_set_name(SetKind kind, std::string_view name) {
  switch (kind) {
    case SetKind::Books:
      return name == "books";
    case SetKind::Money:
      return reserved_money_name(name);
    case SetKind::Household:
      return reserved_household_name(name);
  }
  return true;
}

std::optional<std::string> set_slug_from_file_name(SetKind kind, std::string_view name) {
  constexpr std::string_view ext = ".md";
  if (name.size() <= ext.size() || !name.ends_with(ext) || name.front() == '.') return std::nullopt;
  std::string_view stem = name.substr(0, name.size() - ext.size());
  if (holds_separator(stem) || reserved_set_name(kind, stem) || is_period_id(stem)) {
    return std::nullopt;
  }
  return std::string(stem);
}

}  // namespace tessaly::decisions::books
