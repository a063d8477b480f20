#include "core/src/text/white_space.h"

#include <gtest/gtest.h>

namespace tessaly::text {
namespace {

TEST(WhiteSpace, TrimsUnicodeWhiteSpaceAtBothEnds) {
  struct Row {
    std::string in;
    std::string out;
  };
  const Row rows[] = {
      {"", ""},
      {" \t\r\n\v\f", ""},
      {"  gpt-oss:20b-cloud\n", "gpt-oss:20b-cloud"},
      {"\u00a0qwen3\u00a0", "qwen3"},        // no-break space
      {"\u2000\u2005\u200a x \u2009", "x"},  // the U+2000 block
      {"\u3000\u5927\u3000", "\u5927"},      // ideographic space
      {"\ufeffmodel", "model"},              // byte-order mark
      {"model\ufeff", "model"},
      {"\u0085\u1680\u2028\u2029\u202f\u205fa\u202f", "a"},
      {"a \u00a0 b", "a \u00a0 b"},        // inside stays
      {"\u200bx\u200b", "\u200bx\u200b"},  // zero-width space is not space
      {"\xa0x\xa0", "\xa0x\xa0"},          // a lone byte is not U+00A0
      {"\xe3\x80", "\xe3\x80"},            // cut short
      {"x\xe3\x80\x80", "x"},
      {"\u00e9", "\u00e9"},
  };
  for (const Row& r : rows) EXPECT_EQ(trim_white_space(r.in), r.out) << "in: " << r.in;
}

TEST(WhiteSpace, TheWhiteSpaceProperty) {
  for (char32_t c : {0x09, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029, 0x202F,
                     0x205F, 0x3000}) {
    EXPECT_TRUE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
  }
  for (char32_t c : {0x08, 0x0E, 0x1F, 0x41, 0x180E, 0x200B, 0x2060, 0xFEFF, 0x110000}) {
    EXPECT_FALSE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
  }
}

}  // namespace
}  // namespace tessaly::text
