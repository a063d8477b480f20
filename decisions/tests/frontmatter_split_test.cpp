// The two front-matter split patterns: a table of edge cases, and the hand
// matcher checked against the regular expressions themselves (RE2, bytes)
// on the table and on many generated notes.
#include <gtest/gtest.h>
#include <re2/re2.h>

#include <random>

#include "core/src/text/line_ends.h"
#include "decisions/src/frontmatter/split_patterns.h"

namespace tessaly::decisions::frontmatter {
namespace {

const RE2& regex(std::string_view pattern) {
  static const auto make = [](std::string_view p) {
    RE2::Options o;
    o.set_encoding(RE2::Options::EncodingLatin1);  // bytes, as the matcher reads them
    return new RE2(p, o);
  };
  static const RE2* record = make(kFrontmatterPattern);
  static const RE2* note = make(kFrontmatterBodyPattern);
  return pattern == kFrontmatterPattern ? *record : *note;
}

std::optional<std::string> regex_record(std::string_view text) {
  re2::StringPiece g1;
  if (!RE2::PartialMatch(text, regex(kFrontmatterPattern), &g1)) return std::nullopt;
  return std::string(g1);
}

std::optional<std::pair<std::string, std::string>> regex_note(std::string_view text) {
  re2::StringPiece g1, g2;
  if (!RE2::PartialMatch(text, regex(kFrontmatterBodyPattern), &g1, &g2)) return std::nullopt;
  return std::make_pair(std::string(g1), std::string(g2));
}

std::optional<std::string> hand_record(std::string_view text) {
  auto m = match_frontmatter(text);
  if (!m) return std::nullopt;
  return std::string(*m);
}

std::optional<std::pair<std::string, std::string>> hand_note(std::string_view text) {
  auto m = match_frontmatter_body(text);
  if (!m) return std::nullopt;
  return std::make_pair(std::string(m->frontmatter), std::string(m->body));
}

using Pair = std::pair<std::string, std::string>;
constexpr auto none = std::nullopt;

TEST(FrontmatterSplit, PatternTextsAreExact) {
  EXPECT_EQ(kFrontmatterPattern.size(), 33u);
  EXPECT_EQ(kFrontmatterBodyPattern.size(), 53u);
  EXPECT_TRUE(regex(kFrontmatterPattern).ok());
  EXPECT_TRUE(regex(kFrontmatterBodyPattern).ok());
}

TEST(FrontmatterSplit, EdgeCases) {
  struct Row {
    const char* name;
    std::string text;
    std::optional<std::string> record;
    std::optional<Pair> note;
  };
  const Row rows[] = {
      {"one yaml line, one body line", "---\na: 1\n---\nbody\n", "a: 1", Pair{"a: 1", "body\n"}},
      {"crlf", "---\r\na: 1\r\nb: 2\r\n---\r\nbody\r\n", "a: 1\r\nb: 2",
       Pair{"a: 1\r\nb: 2", "body\r\n"}},
      {"blanks after the dashes", "--- \t\na: 1\n---  \t\nbody", "a: 1", Pair{"a: 1", "body"}},
      {"blank line first", "\n---\na: 1\n---\n", none, none},
      {"space first", " ---\na: 1\n---\n", none, none},
      {"byte-order mark left in", "\xEF\xBB\xBF---\na: 1\n---\n", none, none},
      {"four hyphens opening", "----\na: 1\n---\n", none, none},
      {"text on the opening line", "--- x\na: 1\n---\n", none, none},
      {"ends at the closing dashes", "---\na: 1\n---", "a: 1", none},
      {"ends at the dashes, later line closes", "---\na: 1\n---\nb\n---\n", "a: 1",
       Pair{"a: 1", "b\n---\n"}},
      {"four hyphens closing", "---\na: 1\n----\nb: 2\n---\nbody", "a: 1",
       Pair{"a: 1\n----\nb: 2", "body"}},
      {"text after the closing dashes", "---\na: 1\n--- x\n", "a: 1", none},
      {"empty block", "---\n---\nbody\n", none, none},
      {"empty block, later closing line", "---\n---\na: 1\n---\nbody", "---\na: 1",
       Pair{"---\na: 1", "body"}},
      {"one empty line", "---\n\n---\nbody", "", Pair{"", "body"}},
      {"one empty line, crlf", "---\r\n\r\n---\r\n", "", Pair{"", ""}},
      {"rule in the body stays there", "---\na: 1\n---\ntext\n---\nmore\n", "a: 1",
       Pair{"a: 1", "text\n---\nmore\n"}},
      {"yaml line of dashes closes early", "---\na: 1\n---x\nb: 2\n---\n", "a: 1",
       Pair{"a: 1\n---x\nb: 2", ""}},
      {"indented dashes never close", "---\na: |\n  ---\n---\n", "a: |\n  ---",
       Pair{"a: |\n  ---", ""}},
      {"closing line last, with its line break", "---\na: 1\n---\n", "a: 1", Pair{"a: 1", ""}},
      {"carriage returns alone", "---\ra: 1\r---\r", none, none},
      {"carriage return before the dashes alone", "---\na: 1\r---\n", none, none},
      {"dashes in a value", "---\na: x --- y\n---\n", "a: x --- y", Pair{"a: x --- y", ""}},
      {"just dashes", "---", none, none},
      {"empty text", "", none, none},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(hand_record(r.text), r.record);
    EXPECT_EQ(hand_note(r.text), r.note);
    EXPECT_EQ(regex_record(r.text), r.record);
    EXPECT_EQ(regex_note(r.text), r.note);
  }
}

TEST(FrontmatterSplit, ByteOrderMarkIsTheCallersToDrop) {
  EXPECT_EQ(hand_record(text::strip_bom("\xEF\xBB\xBF---\na: 1\n---\n")), "a: 1");
}

TEST(FrontmatterSplit, AgreesWithTheRegularExpressionsOnGeneratedNotes) {
  // Notes built from the pieces that matter to the patterns.
  const std::string_view pieces[] = {"---",  "-", "\n",   "\r\n", "\r",      " ",          "\t",
                                     "a: 1", "x", "----", "--- ", "\n---\n", "\r\n---\r\n"};
  std::mt19937 rng(20240501);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> length(0, 12);
  for (int n = 0; n < 20000; ++n) {
    std::string text = n % 2 ? "---" : "";
    for (int k = length(rng); k > 0; --k) text += pieces[pick(rng)];
    SCOPED_TRACE(::testing::PrintToString(text));
    ASSERT_EQ(hand_record(text), regex_record(text));
    ASSERT_EQ(hand_note(text), regex_note(text));
  }
}

TEST(FrontmatterSplit, LongNotesSplitInOnePass) {
  // A 4 MB front matter of short lines with near-miss closing lines.
  std::string text = "---\n";
  for (int i = 0; i < 400000; ++i) text += "--x\n-- \n";
  std::string body_less = text + "---";
  text += "---\nbody";
  auto m = match_frontmatter_body(text);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->body, "body");
  EXPECT_TRUE(match_frontmatter(body_less));
  EXPECT_FALSE(match_frontmatter_body(body_less));
}

}  // namespace
}  // namespace tessaly::decisions::frontmatter
