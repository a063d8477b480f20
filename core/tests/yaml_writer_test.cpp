// The YAML writer: byte-exact forms of texts, numbers, date-times and
// collections, write-then-read round trips, and unknown keys that survive a
// rewrite.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "core/src/serial/serial.h"
#include "random_text.h"
#include "yaml_test_record.h"

namespace tessaly::serial {
namespace {

using yaml_test::Item;
using yaml_test::Note;
using yaml_test::Phase;

std::string title_line(const std::string& title) {
  Note n;
  n.status = Phase::Done;
  n.title = title;
  std::string out = write_yaml(n);
  const std::string head = "status: done\n";
  EXPECT_EQ(out.substr(0, head.size()), head);
  return out.substr(head.size());
}

TEST(YamlWriter, TextsArePlainUnlessThatWouldReadOtherwise) {
  struct Row {
    std::string text;
    std::string line;
  };
  const Row rows[] = {
      {"hello world", "title: hello world\n"},
      {"", "title: ''\n"},
      {"~", "title: '~'\n"},
      {"null", "title: 'null'\n"},
      {"NULL", "title: 'NULL'\n"},
      {"true", "title: 'true'\n"},
      {"False", "title: 'False'\n"},
      {"yes", "title: yes\n"},
      {"no", "title: no\n"},
      {"on", "title: on\n"},
      {"off", "title: off\n"},
      {"123", "title: '123'\n"},
      {"-7", "title: '-7'\n"},
      {"0123", "title: '0123'\n"},
      {"+007", "title: '+007'\n"},
      {"0x1F", "title: '0x1F'\n"},
      {"-0b101", "title: '-0b101'\n"},
      {"0o17", "title: '0o17'\n"},
      {"1.5", "title: '1.5'\n"},
      {"1e400", "title: '1e400'\n"},
      {".inf", "title: '.inf'\n"},
      {"-.INF", "title: '-.INF'\n"},
      {".NaN", "title: '.NaN'\n"},
      {"2024-05-01", "title: 2024-05-01\n"},
      {"2024-05-01T10:00:00Z", "title: 2024-05-01T10:00:00Z\n"},
      {"10:30", "title: 10:30\n"},
      {" lead", "title: ' lead'\n"},
      {"trail ", "title: 'trail '\n"},
      {"\ttab", "title: '\ttab'\n"},
      {"in\tside", "title: in\tside\n"},
      {"- item", "title: '- item'\n"},
      {"-", "title: '-'\n"},
      {"-x", "title: -x\n"},
      {"? q", "title: '? q'\n"},
      {":", "title: ':'\n"},
      {"a: b", "title: 'a: b'\n"},
      {"a:b", "title: a:b\n"},
      {"ends:", "title: 'ends:'\n"},
      {"a #b", "title: 'a #b'\n"},
      {"a#b", "title: a#b\n"},
      {"#tag", "title: '#tag'\n"},
      {"[x]", "title: '[x]'\n"},
      {"x]", "title: x]\n"},
      {"{x}", "title: '{x}'\n"},
      {"&a", "title: '&a'\n"},
      {"*a", "title: '*a'\n"},
      {"!t", "title: '!t'\n"},
      {"|", "title: '|'\n"},
      {">", "title: '>'\n"},
      {"%x", "title: '%x'\n"},
      {"@x", "title: '@x'\n"},
      {"`x", "title: '`x'\n"},
      {"'q'", "title: '''q'''\n"},
      {"\"q\"", "title: '\"q\"'\n"},
      {"it's", "title: it's\n"},
      {"---", "title: '---'\n"},
      {"...x", "title: '...x'\n"},
      {"café — ünïcode ✓", "title: café — ünïcode ✓\n"},
      {"\xC2\xA0nbsp", "title: \xC2\xA0nbsp\n"},
      {"bell\x07", "title: \"bell\\a\"\n"},
      {std::string("nul\0x", 5), "title: \"nul\\0x\"\n"},
      {"cr\rx", "title: \"cr\\rx\"\n"},
      {"del\x7f", "title: \"del\\x7F\"\n"},
      {"nel\xC2\x85", "title: \"nel\\N\"\n"},
      {"ls\xE2\x80\xA8", "title: \"ls\\L\"\n"},
      {"bom\xEF\xBB\xBF", "title: \"bom\\uFEFF\"\n"},
      {"bad\xFF", "title: \"bad\xEF\xBF\xBD\"\n"},
      {"q\"\\\x01", "title: \"q\\\"\\\\\\x01\"\n"},
      {"one\ntwo", "title: |-\n  one\n  two\n"},
      {"one\ntwo\n", "title: |\n  one\n  two\n"},
      {"one\ntwo\n\n", "title: |+\n  one\n  two\n\n"},
      {"\nlead", "title: |-\n\n  lead\n"},
      {"a\n\nb", "title: |-\n  a\n\n  b\n"},
      {"  indented\nx", "title: |2-\n    indented\n  x\n"},
      {"\ttabbed\nx", "title: |2-\n  \ttabbed\n  x\n"},
      {"\n\n\ttabbed\n", "title: |2\n\n\n  \ttabbed\n"},
      {"x\n\ty", "title: |-\n  x\n  \ty\n"},
      {"\n  indented", "title: |2-\n\n    indented\n"},
      {"# not a comment\n- nor an item", "title: |-\n  # not a comment\n  - nor an item\n"},
      {"tab\tend\nx", "title: |-\n  tab\tend\n  x\n"},
      {"space \nx", "title: \"space \\nx\"\n"},
      {"x\nspace ", "title: \"x\\nspace \"\n"},
      {"\n", "title: \"\\n\"\n"},
      {"\n\n", "title: \"\\n\\n\"\n"},
      {"crlf\r\nx", "title: \"crlf\\r\\nx\"\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(title_line(r.text), r.line);
    // And it reads back as the same text.
    auto back = read_yaml<Note>("status: done\n" + r.line);
    std::string expect = r.text;
    if (r.text == "bad\xFF") expect = "bad\xEF\xBF\xBD";
    EXPECT_EQ(back.title, expect);
  }
}

TEST(YamlWriter, FloatsTakeTheShortestExactForm) {
  struct Row {
    double v;
    const char* text;
  };
  const Row rows[] = {
      {2, "2.0"},
      {0, "0.0"},
      {-0.0, "-0.0"},
      {0.1, "0.1"},
      {-12.5, "-12.5"},
      {1e-7, "1e-7"},
      {0.00000015, "1.5e-7"},
      {0.00001, "0.00001"},
      {0.000012345, "0.000012345"},
      {0.0000099, "9.9e-6"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e16"},
      {1.5e300, "1.5e300"},
      {123456789.125, "123456789.125"},
      {1.0 / 3, "0.3333333333333333"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {std::numeric_limits<double>::quiet_NaN(), ".nan"},
      {std::numeric_limits<double>::infinity(), ".inf"},
      {-std::numeric_limits<double>::infinity(), "-.inf"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(format_yaml_float(r.v), r.text);
    Note n;
    n.duration_secs = r.v;
    std::string text = write_yaml(n);
    EXPECT_EQ(text, std::string("status: pending\nduration_secs: ") + r.text + "\n");
    double back = *read_yaml<Note>(text).duration_secs;
    if (std::isnan(r.v)) {
      EXPECT_TRUE(std::isnan(back));
    } else {
      EXPECT_EQ(back, r.v);
      EXPECT_EQ(std::signbit(back), std::signbit(r.v));
    }
  }
}

TEST(YamlWriter, RecordIsWrittenInDeclarationOrderByteForByte) {
  using namespace std::chrono;
  Note n;
  n.status = Phase::NotApplicable;
  n.visual_status = Phase::Pending;
  n.title = "";
  n.is_favorite = false;
  n.attempts = 0;
  n.utc_offset = -3600;
  n.transcribed_at = TimePoint(sys_days(year(2024) / 5 / 1) + hours(8) + milliseconds(250));
  n.people = std::vector<std::string>{};
  n.items = std::vector<Item>{{"A1", "Notes/a.md", {}}, {"~", "", {}}};
  EXPECT_EQ(write_yaml(n),
            "status: not_applicable\n"
            "visual_status: pending\n"
            "title: ''\n"
            "is_favorite: false\n"
            "attempts: 0\n"
            "utc_offset: -3600\n"
            "transcribed_at: 2024-05-01T08:00:00.250Z\n"
            "people: []\n"
            "items:\n"
            "- ref_label: A1\n"
            "  file_path: Notes/a.md\n"
            "- ref_label: '~'\n"
            "  file_path: ''\n");
  n = Note{};
  n.status = Phase::Done;
  EXPECT_EQ(write_yaml(n), "status: done\n");
  n.transcribed_at = TimePoint(sys_days(year(2024) / 5 / 1));
  n.people = std::vector<std::string>{"ann", "two\nlines", "0123"};
  EXPECT_EQ(write_yaml(n),
            "status: done\n"
            "transcribed_at: 2024-05-01T00:00:00Z\n"
            "people:\n"
            "- ann\n"
            "- |-\n"
            "  two\n"
            "  lines\n"
            "- '0123'\n");
}

TEST(YamlWriter, WriteThenReadGivesTheSameRecord) {
  using namespace std::chrono;
  const char* texts[] = {"plain",
                         "",
                         "~",
                         "null",
                         "TRUE",
                         "0123",
                         "1e5",
                         "-",
                         "a: b",
                         "#x",
                         "it's \"quoted\"",
                         "tab\there",
                         "ünïcode",
                         "\x01",
                         "x\r\ny",
                         "line\n",
                         "line\n\n\n",
                         "\n\nlead",
                         "  lead\n  more\n",
                         " ",
                         "\t",
                         "a\u2028b",
                         "...",
                         "--- x"};
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    Note n;
    n.status = Phase::Done;
    n.title = t;
    n.people = std::vector<std::string>{t, t};
    n.items = std::vector<Item>{{t, t, {}}};
    n.transcribed_at = TimePoint(sys_days(year(1999) / 12 / 31) + nanoseconds(123456789));
    n.duration_secs = 0.1;
    n.is_favorite = true;
    n.utc_offset = INT64_MIN;
    n.attempts = UINT32_MAX;
    std::string text = write_yaml(n);
    EXPECT_EQ(read_yaml<Note>(text), n) << text;
  }
}

TEST(YamlWriter, RandomTextsSurviveWriteThenRead) {
  // Every text goes back as itself wherever it stands: a top-level value, a
  // list item, a value in a list item's mapping, a value kept for an unknown
  // key two levels down.
  testing::RandomText random(20240501);
  for (int i = 0; i < 3000; ++i) {
    const std::string t = random.next();
    Note n;
    n.status = Phase::Done;
    n.title = t;
    n.people = std::vector<std::string>{t, "x", t};
    n.items = std::vector<Item>{{t, "f", {}}};
    n.extra.emplace_back("mine",
                         YamlValue::mapping({{"deep", YamlValue::sequence({YamlValue::text(t)})}}));
    n.extra.emplace_back("last", YamlValue::text(t));
    std::string text = write_yaml(n);
    Note back;
    try {
      back = read_yaml<Note>(text);
    } catch (const SerialError& e) {
      ADD_FAILURE() << e.what() << "\n" << text;
      continue;
    }
    EXPECT_EQ(back.title, n.title) << text;
    EXPECT_EQ(back.people, n.people) << text;
    EXPECT_EQ(back.items, n.items) << text;
    ASSERT_EQ(back.extra.size(), 2u) << text;
    EXPECT_EQ(back.extra[0].second.find("deep")->items().at(0).as_string(), t) << text;
    EXPECT_EQ(back.extra[1].second.as_string(), t) << text;
    if (HasFailure()) break;
  }
}

TEST(YamlWriter, UnknownKeysSurviveARewrite) {
  // Kept as written: plain words and numbers, quoting, tags, blocks.
  const std::string as_written =
      "tags:\n"
      "- family\n"
      "- 2024\n"
      "rating: 1.50\n"
      "flag: yes\n"
      "nothing:\n"
      "tilde: ~\n"
      "quoted: '123'\n"
      "tagged: !custom value\n"
      "kind: !done\n"
      "note: |\n"
      "  kept\n";
  const std::string item = "- ref_label: r\n  file_path: f\n  colour: blue\n";
  auto n = read_yaml<Note>("status: done\n" + as_written +
                           "nested:\n  a: [1, {b: c}]\n  empty: {}\n"
                           "set: !!set {a: ~}\n"
                           "items:\n" +
                           item);
  ASSERT_EQ(n.extra.size(), 11u);
  EXPECT_EQ(n.items->at(0).extra.size(), 1u);
  n.title = "new";
  // The record's own fields first, then the others in their order, in their
  // own lines while unchanged.
  EXPECT_EQ(write_yaml(n), "status: done\ntitle: new\nitems:\n" + item + as_written +
                               "nested:\n  a: [1, {b: c}]\n  empty: {}\n"
                               "set: !!set {a: ~}\n");
  EXPECT_EQ(read_yaml<Note>(write_yaml(n)), n);
  // Once changed, written anew.
  n.extra[9].second.entries().pop_back();
  n.extra[10].second.set_tag(n.extra[10].second.tag());
  EXPECT_EQ(write_yaml(n), "status: done\ntitle: new\nitems:\n" + item + as_written +
                               "nested:\n  a:\n  - 1\n  - b: c\n"
                               "set: !!set\n  a: ~\n");
}

TEST(YamlWriter, UnchangedEntriesKeepTheirLinesByteForByte) {
  // Each entry: comments before it, the key line through the value, indented
  // comments after it; the last one also takes the comments ending the text.
  const std::string entries[] = {
      "# first\ntags: [a, 'b c', \"d\"]   # inline\n",
      "\n\nbase: &who\n    name: 'Ann'\n    since: 2019\n  # about base\n",
      "friend: *who\n",
      "2023: numeric key\n",
      "letter: |+\n   Dear Ann,\n\n",
      "\"quoted key\": 'it''s'\n",
      "? explicit\n: value\n",
      "list:\n- one\n-   two: 2\n    three: 3\n# closing\n\n",
  };
  std::string text = "status: done\n";
  for (const auto& e : entries) text += e;
  Note n = read_yaml<Note>(text);
  n.title = "changed";
  std::string out = write_yaml(n);
  std::string expected = "status: done\ntitle: changed\n";
  for (const auto& e : entries) expected += e;
  EXPECT_EQ(out, expected);
  EXPECT_EQ(read_yaml<Note>(out), n);
}

TEST(YamlWriter, KeptLinesGiveWayWhereTheyWouldMeanSomethingElse) {
  auto n = read_yaml<Note>("status: done\nbase: &b [x]\ncopy: *b\nlast: 1\n\n# c\nnext: 2\n");
  // The anchor's value changed: the alias is written as the value it had.
  n.extra[0].second.items().push_back(YamlValue::plain("y"));
  EXPECT_EQ(write_yaml(n),
            "status: done\nbase: &b\n- x\n- y\ncopy:\n- x\nlast: 1\n\n# c\nnext: 2\n");
  // Blank lines after a block kept with "+" would become its text.
  Note kept;
  kept.status = Phase::Done;
  kept.title = "keep\n\n";
  kept.extra = read_yaml<Note>("status: done\na: 1\n\n\nb: 2\n").extra;
  kept.extra.erase(kept.extra.begin());
  std::string out = write_yaml(kept);
  EXPECT_EQ(out, "status: done\ntitle: |+\n  keep\n\nb: 2\n");
  EXPECT_EQ(read_yaml<Note>(out).title, "keep\n\n");
}

TEST(YamlWriter, AliasesAreWrittenAsAliases) {
  const std::string text =
      "base: &b\n  name: ann\n  tags: &t [x, y]\ncopy: *b\nmore:\n- *t\n- &s solo\n- *s\n";
  auto v = read_yaml<YamlValue>(text);
  EXPECT_EQ(v.find("copy")->alias(), "b");
  EXPECT_EQ(v.find("base")->anchor(), "b");
  // Changed, so written anew: still anchors and aliases, never expanded.
  for (auto& [k, value] : v.entries()) value.set_tag(value.tag());
  EXPECT_EQ(write_yaml(v),
            "base: &b\n  name: ann\n  tags: &t\n  - x\n  - y\ncopy: *b\nmore:\n- *t\n"
            "- &s solo\n- *s\n");
  EXPECT_EQ(read_yaml<YamlValue>(write_yaml(v)), v);
}

TEST(YamlWriter, KeysGoBackAsTheyWereWritten) {
  const std::string text =
      "2023: a\ntrue: b\nnull: c\n1.5: d\n~: e\n'2024': f\n"
      "nested:\n  2023: x\n  !!str 7: y\n  &k key: z\n  *k : w\n  \"0x1F\": v\n";
  auto v = read_yaml<YamlValue>(text);
  EXPECT_EQ(write_yaml(v), text);
  // Written anew, each key read plain, tagged, anchored or through an alias is
  // still written as it was; a quoted one is quoted as the writer quotes.
  for (auto& [k, value] : v.entries()) value.set_tag(value.tag());
  EXPECT_EQ(write_yaml(v), text.substr(0, text.find("  \"0x1F\"")) + "  '0x1F': v\n");
  // A text key of the program's is quoted where plain would read otherwise.
  v.entries().emplace_back("2025", YamlValue::plain("n"));
  EXPECT_NE(write_yaml(v).find("\n'2025': n\n"), std::string::npos);
}

TEST(YamlWriter, NestedShapesStayValidYaml) {
  // Written back as it was read, but for the flow sequence, which turns block.
  const std::string nested =
      "a:\n"
      "- - x\n"
      "  - y\n"
      "- []\n"
      "- {}\n"
      "- k: |\n"
      "    block\n"
      "  l:\n"
      "  - deep\n"
      "- !t\n"
      "  m: 1\n";
  const std::string long_key = "? " + std::string(1200, 'k') + "\n: v\n";
  auto v = read_yaml<YamlValue>(nested + "b: !t [q]\n" + long_key);
  EXPECT_EQ(write_yaml(v), nested + "b: !t [q]\n" + long_key);  // unchanged: as it was
  for (auto& [k, value] : v.entries()) value.set_tag(value.tag());
  std::string out = write_yaml(v);
  EXPECT_EQ(out, nested + "b: !t\n- q\n" + long_key);
  EXPECT_EQ(read_yaml<YamlValue>(out), v);
}

TEST(YamlWriter, LongKeysTakeTheExplicitForm) {
  // Readers refuse an implicit key past 1024 characters as written, so the
  // escapes count: 256 control characters are 1026 characters in quotes.
  std::string quote_key;
  for (int i = 0; i < 300; ++i) quote_key += "\"\\";
  std::string accents;
  for (int i = 0; i < 600; ++i) accents += "é";
  const std::string keys[] = {std::string(256, '\x01'), quote_key, accents, std::string(1000, 'k'),
                              std::string(1001, 'k') + "\nx"};
  YamlValue::Entries entries;
  for (const auto& k : keys) entries.emplace_back(k, YamlValue::plain("1"));
  YamlValue inner = YamlValue::mapping(entries);
  YamlValue doc = YamlValue::mapping(
      {{"top", inner}, {"list", YamlValue::sequence({inner, YamlValue::plain("x")})}});
  for (const auto& k : keys) doc.entries().emplace_back(k, inner);
  const std::string text = write_yaml(doc);
  YamlValue back;
  ASSERT_NO_THROW(back = read_yaml<YamlValue>(text)) << text.substr(0, 2000);
  EXPECT_EQ(back, doc);
  // A key that fits stays implicit.
  EXPECT_NE(text.find("\n  " + std::string(1000, 'k') + ": 1\n"), std::string::npos);
}

TEST(YamlWriter, ScalarDocumentsStayDocuments) {
  // An empty value alone would be no document at all.
  EXPECT_EQ(write_yaml(read_yaml<YamlValue>("&anchor")), "&anchor\n");
  EXPECT_TRUE(read_yaml<YamlValue>("&anchor\n").is_null());
  EXPECT_TRUE(read_yaml<YamlValue>(write_yaml(YamlValue())).is_null());
  EXPECT_EQ(write_yaml(read_yaml<YamlValue>("!done")), "!done\n");
  EXPECT_EQ(write_yaml(std::string("two\nlines")), "|-\n  two\n  lines\n");
  EXPECT_EQ(read_yaml<std::string>("|-\n  two\n  lines\n"), "two\nlines");
}

TEST(YamlWriter, TagsAreWrittenSoTheyReadBack) {
  // Characters a tag cannot hold raw (a control character once decoded, "!"
  // or "," inside) go back %-escaped.
  const char* texts[] = {"!!a%1Cb x\n", "!loc%21al y\n", "!<tag:example.com,2024:x> z\n",
                         "!!str 12\n", "!local 12\n"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    auto v = read_yaml<YamlValue>(text);
    auto out = write_yaml(v);
    EXPECT_EQ(read_yaml<YamlValue>(out), v) << out;
  }
  EXPECT_EQ(write_yaml(read_yaml<YamlValue>("!!a%1Cb x")), "!!a%1Cb x\n");
  EXPECT_EQ(write_yaml(read_yaml<YamlValue>("!<tag:example.com,2024:x> z")),
            "!<tag:example.com%2C2024:x> z\n");
}

TEST(YamlValueCodec, CrossesToJsonByKinds) {
  auto v = read_yaml<YamlValue>("a: 1.50\nb: [yes, true, ~, -3, '7']\n");
  EXPECT_EQ(write_json_text(v, {0}), R"({"a":1.5,"b":["yes",true,null,-3,"7"]})");
  auto back = read_json_text<YamlValue>(R"({"a":1.5,"b":["yes",true,null,-3,"7"]})");
  EXPECT_EQ(write_yaml(back), "a: 1.5\nb:\n- yes\n- true\n- null\n- -3\n- '7'\n");
  EXPECT_EQ(v.find("b")->items()[1].kind(), Kind::Bool);
  EXPECT_EQ(v.find("b")->items()[4].as_string(), "7");
  EXPECT_FALSE(v.find("a")->as_string());
}

}  // namespace
}  // namespace tessaly::serial
