#include "core/src/text/white_space.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaly::text {
namespace {

TEST(WhiteSpace, TrimsUnicodeWhiteSpaceAndNothingElse) {
  struct Row {
    std::string in;
    std::string start;  // trim_start
    std::string end;    // trim_end
  };
  const Row rows[] = {
      {"", "", ""},
      {" \t\r\n\v\f", "", ""},
      {"  gpt-oss:120b-cloud  ", "gpt-oss:120b-cloud  ", "  gpt-oss:120b-cloud"},
      // no-break space, ideographic space, line separator, next line,
      // narrow no-break space, Ogham space mark, em space
      {"\u00A0\u3000x\u2028\u0085", "x\u2028\u0085", "\u00A0\u3000x"},
      {"\u202F\u1680a b\u2003", "a b\u2003", "\u202F\u1680a b"},
      // not white space: zero-width space, byte-order mark, U+180E
      {"\u200Bx\uFEFF", "\u200Bx\uFEFF", "\u200Bx\uFEFF"},
      {"\u180Ex", "\u180Ex", "\u180Ex"},
      // ill-formed bytes stop the trimming, whole
      {" \xA0x\xC2 ", "\xA0x\xC2 ", " \xA0x\xC2"},
      {"\xE3\x80 ", "\xE3\x80 ", "\xE3\x80"},
      // a character that merely ends in a white-space byte's value
      {"\xE2\x80\x8A\xE2\x80\x8B", "\xE2\x80\x8B", "\xE2\x80\x8A\xE2\x80\x8B"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.in);
    EXPECT_EQ(trim_start(row.in), row.start);
    EXPECT_EQ(trim_end(row.in), row.end);
    EXPECT_EQ(trim(row.in), trim_end(row.start));
  }
}

TEST(WhiteSpace, TheWhiteSpaceProperty) {
  for (char32_t c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028,
                     0x2029, 0x202F, 0x205F, 0x3000}) {
    EXPECT_TRUE(is_unicode_space(c)) << std::hex << static_cast<unsigned>(c);
  }
  for (char32_t c :
       {0x08, 0x0E, 0x1F, 0x21, 0x84, 0x86, 0x180E, 0x200B, 0x2060, 0xFEFF, 0x3001, 0x110000}) {
    EXPECT_FALSE(is_unicode_space(c)) << std::hex << static_cast<unsigned>(c);
  }
}

}  // namespace
}  // namespace tessaly::text
