// Period folder names, reserved set names and set file names.
#include <gtest/gtest.h>

#include "decisions/src/books/set_names.h"

namespace tessaly::decisions::books {
namespace {

TEST(BookNames, PeriodIds) {
  const std::pair<const char*, bool> rows[] = {
      {"2024", true},        {"2024-03", true}, {"2024-99", true},  {"2024-q1", true},
      {"2024-Q4", true},     {"0000", true},    {"202", false},     {"20245", false},
      {"2024-3", false},     {"2024-q", false}, {"2024-qq", false}, {"2024_03", false},
      {"2024-03-01", false}, {"abcd", false},   {"", false},        {"2024-x1", false},
      {"２０２４", false},
  };
  for (const auto& [text, period] : rows) EXPECT_EQ(is_period_id(text), period) << text;
}

TEST(BookNames, ReservedNames) {
  struct Row {
    SetKind kind;
    const char* name;
    bool reserved;
  };
  const Row rows[] = {
      {SetKind::Books, "books", true},       {SetKind::Books, "Books", false},
      {SetKind::Books, " books", false},     {SetKind::Books, "", false},
      {SetKind::Money, "round", true},       {SetKind::Money, "Round.md", true},
      {SetKind::Money, " sets ", true},      {SetKind::Money, "bills", true},
      {SetKind::Money, "bills/files", true}, {SetKind::Money, "..", true},
      {SetKind::Money, "  ", true},          {SetKind::Money, "a\\b", true},
      {SetKind::Money, "research", true},    {SetKind::Money, "house", false},
      {SetKind::Money, ".hidden", false},    {SetKind::Household, ".hidden", true},
      {SetKind::Household, "Areas", true},   {SetKind::Household, "first-answer", true},
      {SetKind::Household, "round", false},  {SetKind::Household, "summer house", false},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(reserved_set_name(r.kind, r.name), r.reserved)
        << static_cast<int>(r.kind) << " '" << r.name << "'";
  }
}

TEST(BookNames, SetFileNames) {
  struct Row {
    SetKind kind;
    const char* name;
    std::optional<std::string> slug;
  };
  const Row rows[] = {
      {SetKind::Money, "house.md", "house"},
      {SetKind::Household, "summer-house.md", "summer-house"},
      {SetKind::Money, ".md", std::nullopt},
      {SetKind::Money, ".hidden.md", std::nullopt},
      {SetKind::Money, "house.MD", std::nullopt},
      {SetKind::Money, "house.txt", std::nullopt},
      {SetKind::Money, "round.md", std::nullopt},
      {SetKind::Money, "sets.md", std::nullopt},
      {SetKind::Money, "2024-03.md", std::nullopt},
      {SetKind::Household, "2024-q2.md", std::nullopt},
      {SetKind::Household, "a\\b.md", std::nullopt},
      {SetKind::Household, "round.md", "round"},
  };
  for (const auto& r : rows) EXPECT_EQ(set_slug_from_file_name(r.kind, r.name), r.slug) << r.name;
}

}  // namespace
}  // namespace tessaly::decisions::books
