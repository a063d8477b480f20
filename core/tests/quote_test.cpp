#include "core/src/quote.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

TEST(Quote, QuotedFormShowsTheExactBytes) {
  struct Row {
    std::string in, quoted;
  };
  const Row rows[] = {
      {"/home/ann/Notes", "\"/home/ann/Notes\""},
      {"it's \"here\"", "\"it's \\\"here\\\"\""},
      {"C:\\Users", "\"C:\\\\Users\""},
      {"a\nb\tc\rd", "\"a\\nb\\tc\\rd\""},
      {std::string("nul\0x", 5), "\"nul\\0x\""},
      {"\x1b[31m\x7f", "\"\\u{1b}[31m\\u{7f}\""},
      {"caf\xC3\xA9 \xFF", "\"caf\xC3\xA9 \xFF\""},  // bytes above 0x7F go through as they are
  };
  for (const auto& r : rows) {
    EXPECT_EQ(quoted_form(r.in), r.quoted);
    EXPECT_EQ(quoted_form(std::filesystem::path(r.in)), r.quoted);
  }
}

TEST(Quote, LossyTextRepairsEachIllFormedByte) {
  EXPECT_EQ(lossy_text("/home/ann/Notes/caf\xC3\xA9"), "/home/ann/Notes/caf\xC3\xA9");
  EXPECT_EQ(lossy_text("/tmp/a\xFF\xFE"
                       "b"),
            "/tmp/a\uFFFD\uFFFD"
            "b");
  EXPECT_EQ(lossy_text("/tmp/\xE4\xB8"), "/tmp/\uFFFD\uFFFD");
}

}  // namespace
}  // namespace tessaly
