// The value fields of growth-map records and the problems they add.
#include <gtest/gtest.h>

#include "decisions/src/maps/record_value.h"

namespace tessaly::decisions::maps {
namespace {

struct Read {
  RecordValue value;
  std::vector<std::string> problems;
};

Read read(const std::string& front) {
  std::vector<Problem> problems;
  MapRecord record{"Notes/tallowin/maps/acme/accounts/x.md", "---\n" + front + "---\n"};
  Read r{read_record_value(record, problems), {}};
  for (const auto& p : problems) {
    EXPECT_EQ(p.path, record.path);
    r.problems.push_back(p.message);
  }
  return r;
}

using Msgs = std::vector<std::string>;

TEST(MapRecordValue, ChecksTheFields) {
  auto none = read("title: x\n");
  EXPECT_EQ(none.value.value, "unknown");
  EXPECT_EQ(none.value.amount, std::nullopt);
  EXPECT_EQ(none.problems, Msgs{});

  auto grouped = read("value: paying\namount: 1_200\ncurrency: EUR\nper: month\nplan: Pro\n");
  EXPECT_EQ(grouped.value.value, "paying");
  EXPECT_EQ(grouped.value.amount, 1200.0);
  EXPECT_EQ(grouped.value.currency, "EUR");
  EXPECT_EQ(grouped.value.per, "month");
  EXPECT_EQ(grouped.value.plan, "Pro");
  EXPECT_EQ(grouped.problems, Msgs{});

  EXPECT_EQ(read("amount: 1,200\n").problems, Msgs{"`amount: 1,200` is not a number"});
  EXPECT_EQ(read("value: paying\namount: 1,200\n").problems,
            (Msgs{"`amount: 1,200` is not a number", "`value: paying` with no `amount`"}));
  EXPECT_EQ(read("value: commercial\namount: lots\n").problems,
            (Msgs{"`amount: lots` is not a number", "`value: commercial` with no `amount`"}));
  EXPECT_EQ(read("value: commercial\n").problems, Msgs{"`value: commercial` with no `amount`"});
  EXPECT_EQ(read("value: free\n").problems, Msgs{});
  auto capital = read("value: Paying\n");
  EXPECT_EQ(capital.value.value, "unknown");
  EXPECT_EQ(capital.problems,
            Msgs{"`value: Paying` is not one of free, paying, commercial, unknown"});
  EXPECT_EQ(read("amount: 2_5.5e1\n").value.amount, 255.0);
  EXPECT_EQ(read("amount: \"1_2\"\n").value.amount, 12.0);
  EXPECT_EQ(read("amount: -3\n").value.amount, -3.0);
  EXPECT_EQ(read("amount: 3 \n").value.amount, 3.0);
}

TEST(MapRecordValue, ChoiceFieldWithoutADefault) {
  std::vector<Problem> problems;
  const std::string_view allowed[] = {"a", "b"};
  MapRecord record{"r.md", "---\nx: 1\n---\n"};
  EXPECT_EQ(read_choice_field(record, "stage", allowed, std::nullopt, problems), "unknown");
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], (Problem{"r.md", "no `stage`"}));
}

}  // namespace
}  // namespace tessaly::decisions::maps
