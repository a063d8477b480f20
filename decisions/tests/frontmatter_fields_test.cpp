// The line-based front-matter helpers: splitting, reading, setting and
// removing top-level fields, quoting; and that a value spread over several
// lines is replaced or removed whole, so the block stays readable YAML.
#include <gtest/gtest.h>

#include "core/src/serial/yaml.h"
#include "decisions/src/frontmatter/fields.h"
#include "random_text.h"

namespace tessaly::decisions::frontmatter {
namespace {

using Split = std::pair<std::string, std::string>;

std::optional<Split> split(std::string_view text) {
  auto s = split_frontmatter(text);
  if (!s) return std::nullopt;
  return Split{s->yaml, s->body};
}

TEST(FrontmatterFields, Splitting) {
  struct Row {
    const char* name;
    std::string text;
    std::optional<Split> expected;
  };
  const Row rows[] = {
      {"just dashes", "---", std::nullopt},
      {"empty block", "---\n---\nbody", Split{"", "body"}},
      {"blank line first", "\n---\na: 1\n---\n", std::nullopt},
      {"space first", " ---\na: 1\n---\n", std::nullopt},
      {"byte-order mark first", "\xEF\xBB\xBF---\na: 1\n---\n", std::nullopt},
      {"crlf", "---\r\na: 1\r\n---\r\nbody\r\n", Split{"\r\na: 1\r\n", "body\r\n"}},
      {"closing with blanks", "---\na: 1\n--- \t\nbody", Split{"a: 1\n", "body"}},
      {"closing with unicode blanks", "---\na: 1\n---\xE3\x80\x80\nbody", Split{"a: 1\n", "body"}},
      {"indented closing", "---\na: 1\n ---\nb: 2\n---\n", Split{"a: 1\n ---\nb: 2\n", ""}},
      {"closing with text", "---\na: 1\n--- x\n---\n", Split{"a: 1\n--- x\n", ""}},
      {"text on the opening line", "---title: x\n---\n", Split{"title: x\n", ""}},
      {"closing line last without a break", "---\na: 1\n---", Split{"a: 1\n", ""}},
      {"no closing line", "---\na: 1\n", std::nullopt},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(split(r.text), r.expected);
  }
}

TEST(FrontmatterFields, Reading) {
  struct Row {
    const char* name;
    std::string yaml;
    const char* key;
    std::optional<std::string> value;
  };
  const Row rows[] = {
      {"plain", "status: open\n", "status", "open"},
      {"no space after the colon", "status:open\n", "status", "open"},
      {"space before the colon", "status : open\n", "status", std::nullopt},
      {"case matters", "Status: open\n", "status", std::nullopt},
      {"colons in the value", "time: 10:30:00\n", "time", "10:30:00"},
      {"single quotes keep doubled quotes", "t: 'it''s'\n", "t", "it''s"},
      {"double quotes undo the escapes",
       R"(t: "a \"b\" c\\d\n")"
       "\n",
       "t", "a \"b\" c\\d\n"},
      {"inline list is raw", "tags: [a, b]\n", "tags", "[a, b]"},
      {"indented list reads none", "tags:\n  - a\n", "tags", std::nullopt},
      {"comment stays", "a: b # note\n", "a", "b # note"},
      {"block scalar reads its indicator", "t: |\n  x\n", "t", "|"},
      {"key inside a block is not found", "t: |\n  k: v\nk2: w\n", "k", std::nullopt},
      {"key after the block is found", "t: |\n  k: v\n\nk: w\n", "k", "w"},
      {"open quote reads its first line", "t: \"a\nk: v\n b\"\nk: w\n", "t", "\"a"},
      {"key inside an open quote is not found", "t: \"a\nk: v\n b\"\nk: w\n", "k", "w"},
      {"first of two wins", "k: one\nk: two\n", "k", "one"},
      {"first empty wins", "k:\nk: two\n", "k", std::nullopt},
      {"unicode key", "título: sí\n", "título", "sí"},
      {"dash and underscore", "a-b_c: 1\n", "a-b_c", "1"},
      {"dotted key is no key", "a.b: 1\n", "a.b", std::nullopt},
      {"crlf", "\r\nk: v\r\n", "k", "v"},
      {"list item is no key", "- k: v\n", "k", std::nullopt},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(frontmatter_field("---\n" + r.yaml + "---\nbody\n", r.key), r.value);
  }
  EXPECT_EQ(frontmatter_field("no front matter", "k"), std::nullopt);
}

TEST(FrontmatterFields, KeyLinesAndContinuations) {
  EXPECT_EQ(frontmatter_line_key("key: v"), "key");
  EXPECT_EQ(frontmatter_line_key(" key: v"), std::nullopt);
  EXPECT_EQ(frontmatter_line_key(":v"), std::nullopt);
  EXPECT_EQ(frontmatter_line_key("# c: v"), std::nullopt);
  EXPECT_EQ(frontmatter_line_key("\"k\": v"), std::nullopt);
  EXPECT_EQ(value_continuation("k: |-"), ValueContinuation::BlockScalar);
  EXPECT_EQ(value_continuation("k:   >+"), ValueContinuation::BlockScalar);
  EXPECT_EQ(value_continuation("k: \"open \\\" still"), ValueContinuation::OpenQuote);
  EXPECT_EQ(value_continuation("k: \"closed\" after"), ValueContinuation::Plain);
  EXPECT_EQ(value_continuation("k: 'single"), ValueContinuation::Plain);
  EXPECT_EQ(value_continuation("k:"), ValueContinuation::Plain);
  // The keys the walk reaches: none from inside a block or an open quote.
  EXPECT_EQ(frontmatter_keys("---\na: |\n  b: x\nc: \"open\nd: y\"\ne: 1\ne: 2\n- f: 3\n---\n"),
            (std::vector<std::string>{"a", "c", "e", "e"}));
  EXPECT_TRUE(frontmatter_keys("no front matter").empty());
}

TEST(FrontmatterFields, SettingReplacesInPlaceOrAppends) {
  std::string note = "---\ntitle: Q\nstatus: open\n---\n\nBody\n";
  EXPECT_EQ(set_frontmatter_fields(note, {{"status", "answered"}}),
            "---\ntitle: Q\nstatus: answered\n---\nBody\n");
  EXPECT_EQ(set_frontmatter_fields(note, {{"answer", yaml_quote("yes")}, {"status", "done"}}),
            "---\ntitle: Q\nstatus: done\nanswer: \"yes\"\n---\nBody\n");
  // One key set twice in one call gives one line.
  EXPECT_EQ(set_frontmatter_fields(note, {{"a", "1"}, {"a", "2"}}),
            "---\ntitle: Q\nstatus: open\na: 2\n---\nBody\n");
  // Carriage returns leave the front matter; the body keeps its own.
  EXPECT_EQ(set_frontmatter_fields("---\r\nk: v\r\n---\r\nB\r\n", {{"k", "w"}}),
            "---\nk: w\n---\nB\r\n");
  EXPECT_EQ(set_frontmatter_fields("no front matter", {{"k", "v"}}), std::nullopt);
}

TEST(FrontmatterFields, ValuesOverSeveralLinesAreReplacedAndRemovedWhole) {
  const std::string yaml =
      "title: Q\n"
      "notes: |\n"
      "  line one\n"
      "  status: not a key\n"
      "\n"
      "quote: \"first\n"
      "  second\"\n"
      "tags:\n"
      "- a\n"
      "- b\n"
      "# the person's comment\n"
      "people:\n"
      "  - ann\n"
      "my key: kept\n"
      "body:\n"
      "|\n"
      "  starts on the next line\n"
      "status: open\n";
  const std::string note = "---\n" + yaml + "---\nBody\n";
  EXPECT_EQ(set_frontmatter_fields(note, {{"notes", yaml_quote("new")},
                                          {"quote", "q"},
                                          {"tags", "[c]"},
                                          {"people", "[]"},
                                          {"body", "b"}}),
            "---\n"
            "title: Q\n"
            "notes: \"new\"\n"
            "\n"
            "quote: q\n"
            "tags: [c]\n"
            "# the person's comment\n"
            "people: []\n"
            "my key: kept\n"
            "body: b\n"
            "status: open\n"
            "---\n"
            "Body\n");
  auto removed = remove_frontmatter_fields(note, {"notes", "quote", "tags", "people", "body"});
  EXPECT_EQ(removed,
            "---\n"
            "title: Q\n"
            "\n"
            "# the person's comment\n"
            "my key: kept\n"
            "status: open\n"
            "---\n"
            "\n"
            "Body\n");
  // Only the real key lines go: the look-alike inside the block stays put.
  auto status_gone = remove_frontmatter_fields(note, {"status"});
  ASSERT_TRUE(status_gone);
  EXPECT_NE(status_gone->find("  status: not a key\n"), std::string::npos);
  EXPECT_EQ(status_gone->find("status: open"), std::string::npos);
  // What is left is still YAML a strict reader takes.
  for (const auto& text :
       {*set_frontmatter_fields(note, {{"notes", "x"}, {"tags", "y"}}), *removed, *status_gone}) {
    auto yaml_text = split_frontmatter(text)->yaml;
    EXPECT_NO_THROW(serial::read_yaml<serial::YamlValue>(yaml_text)) << yaml_text;
  }
}

TEST(FrontmatterFields, ALastBlockKeepsItsFinalLineBreaks) {
  // The blank lines that end a block kept with "+" are its text.
  const std::string note = "---\ntitle: Q\nnotes: |+\n  said\n\n\n---\nBody\n";
  auto notes_of = [](const std::optional<std::string>& text) {
    auto split = split_frontmatter(*text);
    return serial::read_yaml<serial::YamlValue>(split->yaml).find("notes")->as_string();
  };
  EXPECT_EQ(notes_of(note), "said\n\n\n");
  EXPECT_EQ(notes_of(set_frontmatter_fields(note, {{"title", "R"}})), "said\n\n\n");
  EXPECT_EQ(notes_of(set_frontmatter_fields(note, {{"added", "x"}})), "said\n\n\n");
  EXPECT_EQ(notes_of(remove_frontmatter_fields(note, {"title"})), "said\n\n\n");
  EXPECT_EQ(notes_of(normalize_frontmatter_note(note)), "said\n\n\n");
  // A last block that clips its line breaks loses the blank lines, as before.
  EXPECT_EQ(set_frontmatter_fields("---\nt: 1\nnotes: |\n  said\n\n\n---\nBody\n", {{"t", "2"}}),
            "---\nt: 2\nnotes: |\n  said\n---\nBody\n");
}

TEST(FrontmatterFields, RemovingAndNormalisingLeaveOneBlankLine) {
  std::string note = "---\n\nk: v\nanswer_clip: a.m4a\nanswer_clipper: x\n\n---\nBody\n";
  EXPECT_EQ(remove_frontmatter_fields(note, {"answer_clip"}),
            "---\nk: v\nanswer_clipper: x\n---\n\nBody\n");
  EXPECT_EQ(remove_frontmatter_fields(note, {"k"}),
            "---\nanswer_clip: a.m4a\nanswer_clipper: x\n---\n\nBody\n");
  EXPECT_EQ(normalize_frontmatter_note("---\nk: v\n---\n\n\nBody"), "---\nk: v\n---\n\nBody");
  EXPECT_EQ(normalize_frontmatter_note("Body"), std::nullopt);
}

TEST(FrontmatterFields, QuotingAndUnquoting) {
  struct Row {
    std::string value;
    std::string quoted;
  };
  const Row rows[] = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"tab\there", "\"tab\there\""},
      {"a\\b \"c\"", "\"a\\\\b \\\"c\\\"\""},
      {"line\r\nnext", "\"line\\r\\nnext\""},
      {"ünï", "\"ünï\""},
      // Characters a YAML reader refuses raw or reads as line breaks.
      {"bell\x07", "\"bell\\a\""},
      {"del\x7F", "\"del\\x7F\""},
      {"nel\xC2\x85", "\"nel\\N\""},
      {"sep\xE2\x80\xA8", "\"sep\\L\""},
      {"bom\xEF\xBB\xBF", "\"bom\\uFEFF\""},
      {"bad\xFF", "\"bad\xEF\xBF\xBD\""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.value);
    EXPECT_EQ(yaml_quote(r.value), r.quoted);
    // Every quoted value is a YAML scalar a strict reader takes.
    auto back = serial::read_yaml<serial::YamlValue>("k: " + r.quoted + "\n");
    EXPECT_TRUE(back.find("k")->as_string());
  }
  EXPECT_EQ(yaml_unquote("  'single'  "), "'single'");
  EXPECT_EQ(yaml_unquote(" \"a\\nb\\tc\\\"d\\\\e\\qf\\\" "), "a\nb\tc\"d\\e\\qf\\");
  EXPECT_EQ(yaml_unquote("plain "), "plain");
  // Every escape YAML has, and the ones that are none or are cut off.
  EXPECT_EQ(yaml_unquote(R"("\0\a\b\v\f\r\e\ \/\N\_\L\P")"),
            std::string("\0\a\b\v\f\r\x1B /\xC2\x85\xC2\xA0\xE2\x80\xA8\xE2\x80\xA9", 19));
  EXPECT_EQ(yaml_unquote(R"("\x41\u00e9\U0001F600")"), "A\u00e9\U0001F600");
  EXPECT_EQ(yaml_unquote(R"("\x4\uD800\U00110000\z")"), R"(\x4\uD800\U00110000\z)");
}

TEST(FrontmatterFields, QuotedValuesReadBackAsTheyWere) {
  // What yaml_quote writes, frontmatter_field and a YAML reader both give back.
  std::vector<std::string> texts = {
      "a\nb",     "a\r\nb",   "\"quoted\"",           "back\\slash\\", " pad ", "\ttab\t", "\\n",
      "x: y # z", "\x01\x7F", "\xC2\x85\xE2\x80\xA8", "\xEF\xBB\xBF",  "---",   "日本 😀",  "\n"};
  testing::RandomText random(42);
  for (int i = 0; i < 3000; ++i) texts.push_back(random.next());
  for (const auto& t : texts) {
    SCOPED_TRACE(t);
    auto note = set_frontmatter_fields("---\nk: old\n---\nBody\n", {{"k", yaml_quote(t)}});
    ASSERT_TRUE(note);
    EXPECT_EQ(frontmatter_field(*note, "k"), t.empty() ? std::nullopt : std::optional(t));
    EXPECT_EQ(yaml_unquote(yaml_quote(t)), t);
    auto yaml = serial::read_yaml<serial::YamlValue>(split_frontmatter(*note)->yaml);
    EXPECT_EQ(yaml.find("k")->as_string(), t);
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace tessaly::decisions::frontmatter
