#include "core/src/text/white_space.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include "core/src/text/utf8.h"

namespace tessaly::text {
namespace {

TEST(WhiteSpace, IsExactlyTheWhiteSpaceProperty) {
  struct Row {
    char32_t c;
    bool space;
  };
  const Row rows[] = {
      {U'\t', true},
      {U'\n', true},
      {U'\v', true},
      {U'\f', true},
      {U'\r', true},
      {U' ', true},
      {U'\u0085', true},
      {U'\u00A0', true},
      {U'\u1680', true},
      {U'\u2000', true},
      {U'\u2005', true},
      {U'\u200A', true},
      {U'\u2028', true},
      {U'\u2029', true},
      {U'\u202F', true},
      {U'\u205F', true},
      {U'\u3000', true},
      // Look like space or break words, but are format characters.
      {U'\u200B', false},
      {U'\uFEFF', false},
      {U'\u180E', false},
      {U'\u2060', false},
      {U'\u001F', false},
      {U'a', false},
      {kBadByte, false},
      {kReplacementChar, false},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(is_white_space(r.c), r.space) << std::hex << static_cast<uint32_t>(r.c);
  }
  // And no character beyond the table: ICU's property data agrees everywhere.
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (is_white_space(c) != static_cast<bool>(u_isUWhiteSpace(static_cast<UChar32>(c)))) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(c);
    }
  }
}

TEST(WhiteSpace, TrimsUnicodeSpaceAndNothingElse) {
  struct Row {
    std::string_view in;
    std::string_view start, end, both;
  };
  const Row rows[] = {
      {"", "", "", ""},
      {" \t\r\n", "", "", ""},
      {"  a b  ", "a b  ", "  a b", "a b"},
      {"\u00A0\u3000word\u2029\u0085", "word\u2029\u0085", "\u00A0\u3000word", "word"},
      {"\u200Bword\uFEFF", "\u200Bword\uFEFF", "\u200Bword\uFEFF", "\u200Bword\uFEFF"},
      // Ill-formed bytes are kept, even those that look like the end of a space.
      {"\xA0 x \x80", "\xA0 x \x80", "\xA0 x \x80", "\xA0 x \x80"},
      {" \xE3\x80 ", "\xE3\x80 ", " \xE3\x80", "\xE3\x80"},  // U+3000 cut short
      {"\xC2 ", "\xC2 ", "\xC2", "\xC2"},
      {"\x80\x80\x80\xA0", "\x80\x80\x80\xA0", "\x80\x80\x80\xA0", "\x80\x80\x80\xA0"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.in));
    EXPECT_EQ(trim_white_space_start(r.in), r.start);
    EXPECT_EQ(trim_white_space_end(r.in), r.end);
    EXPECT_EQ(trim_white_space(r.in), r.both);
  }
}

TEST(WhiteSpace, BlankLinesAndJoinedWords) {
  EXPECT_TRUE(is_blank(""));
  EXPECT_TRUE(is_blank(" \u00A0\t"));
  EXPECT_FALSE(is_blank(" \u200B "));
  EXPECT_TRUE(starts_with_white_space("\u2003x"));
  EXPECT_FALSE(starts_with_white_space(""));
  EXPECT_FALSE(starts_with_white_space("\xE2\x80"));  // U+2003 cut short

  EXPECT_EQ(join_words(""), "");
  EXPECT_EQ(join_words(" \t "), "");
  EXPECT_EQ(join_words("  drop\u00A0\u00A0the \n note\u3000"), "drop the note");
  EXPECT_EQ(join_words("a\u200Bb \xFF c"), "a\u200Bb \xFF c");
}

}  // namespace
}  // namespace tessaly::text
