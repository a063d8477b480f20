#include "core/src/text/line_ends.h"

#include <gtest/gtest.h>

namespace tessaly::text {
namespace {

TEST(LineEnds, ByteOrderMarkAndCarriageReturns) {
  EXPECT_EQ(strip_bom("\xEF\xBB\xBF---\n"), "---\n");
  EXPECT_EQ(strip_bom("\xEF\xBB"), "\xEF\xBB");  // a mark cut short is not one
  EXPECT_EQ(strip_bom("---"), "---");
  EXPECT_EQ(strip_bom("\xEF\xBB\xBF\xEF\xBB\xBFx"), "\xEF\xBB\xBFx");  // only one is removed

  EXPECT_EQ(crlf_to_lf("a\r\nb\r\n"), "a\nb\n");
  EXPECT_EQ(crlf_to_lf("a\rb\r"), "a\rb\r");  // a lone CR is not a line end
  EXPECT_EQ(crlf_to_lf("a\r\r\n"), "a\r\n");
}

TEST(LineEnds, SplitLines) {
  using Lines = std::vector<std::string_view>;
  struct Row {
    std::string_view in;
    Lines lines;
  };
  const Row rows[] = {
      {"", {}},
      {"\n", {""}},
      {"a", {"a"}},
      {"a\nb", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\r\nb", {"a\r", "b"}},  // one CR goes with its LF
      {"a\rb", {"a\rb"}},
      {"a\r", {"a\r"}},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(split_lines(r.in), r.lines) << r.in;
  }
}

}  // namespace
}  // namespace tessaly::text
