#include "core/src/text/utf8.h"

#include <gtest/gtest.h>

namespace tessaly::text {
namespace {

TEST(Utf8, IllFormedBytesAreFoundAndRepaired) {
  struct Row {
    std::string in;
    bool valid;
    std::string lossy;
  };
  const Row rows[] = {
      {"plain", true, "plain"},
      {"\u00e9\u4e2d\U0001F4AA", true, "\u00e9\u4e2d\U0001F4AA"},
      {"a\xff"
       "b",
       false,
       "a\uFFFD"
       "b"},
      {"\xc0\xaf", false, "\uFFFD\uFFFD"},                      // overlong "/"
      {"\xed\xa0\x80", false, "\uFFFD\uFFFD\uFFFD"},            // a surrogate
      {"\xf4\x90\x80\x80", false, "\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xe4\xb8", false, "\uFFFD\uFFFD"},                      // cut short
      {"\uFFFD", true, "\uFFFD"},                               // a real replacement character
  };
  for (const auto& r : rows) {
    EXPECT_EQ(is_valid_utf8(r.in), r.valid) << r.in;
    EXPECT_EQ(lossy_utf8(r.in), r.lossy) << r.in;
  }
}

TEST(Utf8, EncodeDecodeRoundTrip) {
  for (char32_t c :
       {U'\0', U'A', U'\u00e9', U'\u07ff', U'\u0800', U'\uffff', U'\U00010000', U'\U0010FFFF'}) {
    std::string s;
    append_utf8(s, c);
    std::size_t i = 0;
    EXPECT_EQ(decode_utf8(s, i), c);
    EXPECT_EQ(i, s.size());
  }
}

}  // namespace
}  // namespace tessaly::text
