#include "core/src/text/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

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

TEST(Utf8, DecodesBackwardsAsForwards) {
  // Decoding from the end meets the same characters and ill-formed bytes,
  // in reverse, as decoding from the start.
  for (std::string_view s :
       {"a\u00e9\u4e2d\U0001F4AA", "\xff\xe4\xb8 \x80\x80\x80\x80 \xf0\x9f\x92",
        "\xc0\xaf\xed\xa0\x80"}) {
    std::vector<char32_t> forwards, backwards;
    for (std::size_t i = 0; i < s.size();) forwards.push_back(decode_utf8_checked(s, i));
    for (std::size_t end = s.size(); end > 0;)
      backwards.push_back(decode_utf8_before_checked(s, end));
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(forwards, backwards) << s;
  }
}

TEST(Utf8, CountsAndCutsWholeCharacters) {
  struct Row {
    std::string_view in;
    std::size_t length;
    std::string_view first_two;
    std::string_view within_four_bytes;
  };
  const Row rows[] = {
      {"", 0, "", ""},
      {"abcdef", 6, "ab", "abcd"},
      {"\u00e9\u00e9\u00e9", 3, "\u00e9\u00e9", "\u00e9\u00e9"},
      {"a\u4e2d\u4e2d", 3, "a\u4e2d", "a\u4e2d"},
      {"\U0001F4AAx", 2, "\U0001F4AAx", "\U0001F4AA"},
      {"abc\U0001F4AA", 4, "ab", "abc"},
      // Each ill-formed byte is one character.
      {"\xe4\xb8x", 3, "\xe4\xb8", "\xe4\xb8x"},
      {"\xff\xfe", 2, "\xff\xfe", "\xff\xfe"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.in));
    EXPECT_EQ(utf8_length(r.in), r.length);
    EXPECT_EQ(utf8_prefix(r.in, 2), r.first_two);
    EXPECT_EQ(utf8_truncate(r.in, 4), r.within_four_bytes);
  }
  EXPECT_TRUE(is_utf8_continuation('\x80'));
  EXPECT_TRUE(is_utf8_continuation('\xbf'));
  EXPECT_FALSE(is_utf8_continuation('\xc2'));
  EXPECT_FALSE(is_utf8_continuation('a'));
}

}  // namespace
}  // namespace tessaly::text
