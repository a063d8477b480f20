#include "core/src/text/letter_case.h"

#include <gtest/gtest.h>

#include "core/src/text/letters.h"
#include "core/src/text/utf8.h"

namespace tessaly::text {
namespace {

TEST(LetterCase, AsciiHelpersTouchOnlyEnglishLetters) {
  EXPECT_EQ(ascii_lower("Content-Type: ÄB"), "content-type: Äb");
  EXPECT_EQ(ascii_upper("en-gb é"), "EN-GB é");
  EXPECT_EQ(ascii_lower("\xFF@[`{"), "\xFF@[`{");  // the bytes next to the letters
  EXPECT_TRUE(equals_ascii_nocase("Authorization", "aUTHORIZATION"));
  EXPECT_FALSE(equals_ascii_nocase("Host", "Hos"));
  EXPECT_FALSE(equals_ascii_nocase("É", "é"));
}

TEST(LetterCase, UnicodeLowerAndFoldAsIcuDoes) {
  struct Row {
    std::string_view in, lower, fold;
  };
  const Row rows[] = {
      {"Drop THE Note", "drop the note", "drop the note"},
      {"ÄRGER im BÜRO", "ärger im büro", "ärger im büro"},
      {"Пробовать", "пробовать", "пробовать"},
      // Full mappings, not the Turkish tailoring: İ keeps its dot as a mark.
      {"İ", "i\u0307", "i\u0307"},
      {"I", "i", "i"},
      // The capital sharp s lowers to ß; folding spells both out.
      {"ẞ", "ß", "ss"},
      {"Straße", "straße", "strasse"},
      // A capital sigma ending a word lowers to the final form; folding has
      // one sigma for all three.
      {"ΣΟΦΊΑ", "σοφία", "σοφία"},
      {"ΟΔΟΣ", "οδος", "οδοσ"},
      {"ΟΔΟΣ ΣΟΦΊΑΣ", "οδος σοφίας", "οδοσ σοφίασ"},
      {"ς", "ς", "σ"},
      {"ﬁ", "ﬁ", "fi"},
      // Each ill-formed byte becomes one U+FFFD, as lossy_utf8 does.
      {"A\xFF"
       "B",
       "a\uFFFD"
       "b",
       "a\uFFFD"
       "b"},
      {"Ä\xE4\xB8", "ä\uFFFD\uFFFD", "ä\uFFFD\uFFFD"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.in));
    EXPECT_EQ(unicode_lower(r.in), r.lower);
    EXPECT_EQ(unicode_fold(r.in), r.fold);
  }
}

TEST(Letters, LettersDigitsAndMarksOfAnyScript) {
  struct Row {
    char32_t c;
    bool wanted;
  };
  const Row rows[] = {
      {U'a', true},       {U'Z', true},      {U'7', true},           {U'é', true},
      {U'中', true},      {U'\u0663', true},  // ARABIC-INDIC DIGIT THREE
      {U'\u2167', true},                      // ROMAN NUMERAL EIGHT
      {U'\u00BD', true},                      // VULGAR FRACTION ONE HALF
      {U'\u093F', true},                      // DEVANAGARI VOWEL SIGN I (a spacing mark)
      {U'\u0301', true},                      // COMBINING ACUTE ACCENT
      {U'_', false},      {U'-', false},     {U' ', false},          {U'\u00A0', false},
      {U'\u200B', false}, {U'!', false},     {U'\U0001F4AA', false},  // an emoji
      {kBadByte, false},  {0xD800, false},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(is_letter_or_digit(r.c), r.wanted) << std::hex << static_cast<uint32_t>(r.c);
  }
}

}  // namespace
}  // namespace tessaly::text
