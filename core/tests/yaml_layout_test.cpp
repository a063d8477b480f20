// Cutting a YAML block mapping into its entries' lines, and rewriting such a
// text so that only the entries that changed change.
#include "core/src/serial/yaml_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "yaml_test_record.h"

namespace tessaly::serial {
namespace {

using yaml_test::Note;
using yaml_test::Phase;

TEST(YamlLayout, EntriesTakeTheirCommentsAndIndentedTails) {
  const std::string text =
      "# about a\n"
      "a: 1   # inline\n"
      "  # still a\n"
      "\n"
      "  # still a, after a blank line\n"
      "\n"
      "# about b\n"
      "b: |+\n"
      "  kept\n"
      "\n"
      "c:\n"
      "- x\n"
      "# the end\n";
  auto layout = yaml_text_layout(text);
  ASSERT_TRUE(layout);
  ASSERT_EQ(layout->entries.size(), 3u);
  EXPECT_EQ(layout->entries[0].leading, "# about a\n");
  EXPECT_EQ(layout->entries[0].own,
            "a: 1   # inline\n  # still a\n\n  # still a, after a blank line\n");
  EXPECT_EQ(layout->entries[1].leading, "\n# about b\n");
  EXPECT_EQ(layout->entries[1].own, "b: |+\n  kept\n\n");
  EXPECT_EQ(layout->entries[1].block_end, YamlBlockEnd::KeptBlock);
  EXPECT_EQ(layout->entries[2].own, "c:\n- x\n");
  EXPECT_EQ(layout->entries[2].block_end, YamlBlockEnd::None);
  EXPECT_EQ(layout->trailer, "# the end\n");

  // Texts that cannot be cut line by line.
  for (const char* none : {"{a: 1}\n", "- a\n", "  a: 1\n  b: 2\n", "%YAML 1.2\n---\na: 1\n",
                           "a: 1\rb: 2\n", "a: x\xE2\x80\xA8y\n", "[broken\n", "---\na: 1\n"}) {
    SCOPED_TRACE(none);
    EXPECT_FALSE(yaml_text_layout(none));
  }
}

TEST(YamlLayout, KeepingTheLayoutRewritesOnlyWhatChanged) {
  struct Case {
    const char* name;
    std::string old_text, new_text, expected;
  };
  const Case cases[] = {
      {"order, comments and trailer stay", "# top\nb: 1\n\na: 2\n# end\n", "a: 3\nb: 1\n",
       "# top\nb: 1\n\na: 3\n# end\n"},
      {"a new entry follows the one before it in the new text", "b: 1\nz: 9\n",
       "a: 0\nb: 1\nc: 2\nz: 9\n", "a: 0\nb: 1\nc: 2\nz: 9\n"},
      {"an entry gone leaves its comments", "a: 1\n# about b\nb: 2\nc: 3\n", "a: 1\nc: 3\n",
       "a: 1\n# about b\nc: 3\n"},
      {"repeated keys match in turn", "k: 1\nx: 0\nk: 2\n", "k: 1\nk: 5\nx: 0\n",
       "k: 1\nx: 0\nk: 5\n"},
      {"blank lines after a kept block go", "a: 1\n\n\nb: 2\n", "a: |+\n  x\n\nb: 2\n",
       "a: |+\n  x\n\nb: 2\n"},
      {"no layout: the new text", "{a: 1}\n", "a: 2\n", "a: 2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keep_yaml_layout(c.old_text, c.new_text), c.expected);
  }
}

TEST(YamlLayout, RandomBlocksRewriteToTheSameValues) {
  // Blocks of a person's entries around the record's own, rewritten with the
  // record changed: the text reads back as the changed record, the person's
  // entries stand in it byte for byte, and a second rewrite changes nothing.
  const std::string old_titles[] = {"title: t\n", "title: |+\n  kept\n\n\n"};
  const std::string record_entries[] = {"people: [a, b]\n", "is_favorite: true\n",
                                        "visual_status: !done\n"};
  const std::string persons[] = {"tags: [a, 'b c']\n",
                                 "block: |+\n  x\n\n",
                                 "block2: |\n  y\n",
                                 "odd:\n   - 1\n   - 2\n  # c\n",
                                 "2023: n\n",
                                 "pair: [&p x, *p]\n",
                                 "q: \"a\\nb\"   # quoted\n",
                                 "? explicit\n: v\n",
                                 "empty:\n",
                                 "nested:\n    deep: {k: [1, 2]}\n",
                                 "spaces: |\n  x\n     \n",
                                 "folded: >-\n  a\n  b\n\n"};
  const std::string gaps[] = {"", "", "\n", "# note\n", "\n\n# two\n", "     \n"};
  const std::optional<std::string> titles[] = {std::nullopt, "new", "kept\n\n", "x\n", "  lead\n"};
  std::mt19937 rng(99);
  auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  for (int round = 0; round < 600; ++round) {
    std::vector<std::string> parts = {"status: pending\n"};
    std::vector<std::string> mine;
    if (std::size_t t = pick(3); t < 2) parts.push_back(old_titles[t]);
    for (const auto& r : record_entries) {
      if (pick(2)) parts.push_back(r);
    }
    for (std::size_t i = pick(6); i > 0; --i) {
      mine.push_back(persons[pick(std::size(persons))]);
      parts.push_back(mine.back());
    }
    std::shuffle(parts.begin(), parts.end(), rng);
    std::string old_text;
    for (const auto& p : parts) old_text += gaps[pick(std::size(gaps))] + p;
    old_text += gaps[pick(std::size(gaps))];
    SCOPED_TRACE(old_text);

    Note n = read_yaml<Note>(old_text);
    n.status = Phase::Done;
    n.title = titles[pick(std::size(titles))];
    if (pick(3) == 0) n.people.reset();
    const std::string text = keep_yaml_layout(old_text, write_yaml(n));
    Note back;
    ASSERT_NO_THROW(back = read_yaml<Note>(text)) << text;
    EXPECT_EQ(back, n) << text;
    for (const auto& m : mine) EXPECT_NE(text.find(m), std::string::npos) << m << "\n" << text;
    EXPECT_EQ(keep_yaml_layout(text, write_yaml(back)), text);
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace tessaly::serial
