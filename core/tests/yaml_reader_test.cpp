// The YAML reader: core-schema resolution, the strict record rules, exact
// errors with key path and place, and the limits that keep hostile text from
// costing more than an error.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>

#include "core/src/serial/yaml_resolve.h"
#include "yaml_test_record.h"

namespace tessaly::serial {
namespace {

using yaml_test::Item;
using yaml_test::Note;
using yaml_test::Phase;

TEST(YamlResolve, PlainScalarsFollowTheCoreSchema) {
  struct Row {
    const char* text;
    Kind kind;
  };
  const Row rows[] = {
      {"", Kind::Null},
      {"~", Kind::Null},
      {"null", Kind::Null},
      {"Null", Kind::Null},
      {"NULL", Kind::Null},
      {"nULL", Kind::String},
      {"true", Kind::Bool},
      {"True", Kind::Bool},
      {"TRUE", Kind::Bool},
      {"tRUE", Kind::String},
      {"FALSE", Kind::Bool},
      {"yes", Kind::String},
      {"on", Kind::String},
      {"0", Kind::Unsigned},
      {"-0", Kind::Unsigned},
      {"+12", Kind::Unsigned},
      {"-12", Kind::Signed},
      {"0x1F", Kind::Unsigned},
      {"-0x10", Kind::Signed},
      {"0o17", Kind::Unsigned},
      {"0b101", Kind::Unsigned},
      {"0x", Kind::String},
      {"0o8", Kind::String},
      {"007", Kind::String},
      {"-0123", Kind::String},
      {"1.5", Kind::Float},
      {"1.", Kind::Float},
      {".5", Kind::Float},
      {"1e5", Kind::Float},
      {"-1.5E-3", Kind::Float},
      {"1e", Kind::String},
      {".inf", Kind::Float},
      {"-.Inf", Kind::Float},
      {"+.INF", Kind::Float},
      {".NaN", Kind::Float},
      {"-.nan", Kind::String},
      {"1_000", Kind::String},
      {"1e400", Kind::String},
      {"1e-400", Kind::Float},
      {"18446744073709551615", Kind::Unsigned},
      {"18446744073709551616", Kind::Float},
      {"-9223372036854775808", Kind::Signed},
      {"0x10000000000000000", Kind::String},
      {"2024-05-01T10:00:00Z", Kind::String},
      {"- a", Kind::String},
      {".", Kind::String},
      {"+", Kind::String},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(yaml::resolve_plain(r.text).kind, r.kind);
  }
  EXPECT_EQ(yaml::resolve_plain("0x1F").u, 31u);
  EXPECT_EQ(yaml::resolve_plain("-0x10").i, -16);
  EXPECT_EQ(yaml::resolve_plain("-9223372036854775808").i, INT64_MIN);
  EXPECT_TRUE(std::isinf(yaml::resolve_plain("-.inf").f));
  EXPECT_LT(yaml::resolve_plain("-.inf").f, 0);
  EXPECT_TRUE(std::isnan(yaml::resolve_plain(".nan").f));
}

TEST(YamlReader, ReadsEveryKindByItsRules) {
  auto n = read_yaml<Note>(
      "status: done\n"
      "title: 2024\n"
      "is_favorite: TRUE\n"
      "duration_secs: 12\n"
      "attempts: 0x10\n"
      "utc_offset: -3600\n"
      "transcribed_at: 2024-05-01 10:00:00.5+02:00\n"
      "people: [~, '', 007, \"x\"]\n"
      "items:\n"
      "- ref_label: ~\n"
      "  file_path:\n");
  EXPECT_EQ(n.status, Phase::Done);
  EXPECT_EQ(n.title, "2024");
  EXPECT_EQ(n.is_favorite, true);
  EXPECT_EQ(n.duration_secs, 12.0);
  EXPECT_EQ(n.attempts, 16u);
  EXPECT_EQ(n.utc_offset, -3600);
  using namespace std::chrono;
  EXPECT_EQ(n.transcribed_at,
            TimePoint(sys_days(year(2024) / 5 / 1) + hours(8) + milliseconds(500)));
  // Inside lists and items the null words are texts.
  EXPECT_EQ(n.people, (std::vector<std::string>{"~", "", "007", "x"}));
  ASSERT_TRUE(n.items);
  EXPECT_EQ(n.items->at(0).ref_label, "~");
  EXPECT_EQ(n.items->at(0).file_path, "");
}

TEST(YamlReader, NullAbsentAndQuotedAreKeptApart) {
  struct Row {
    const char* text;
    std::optional<std::string> title;
    std::optional<Phase> visual;
    bool people_present;
  };
  const Row rows[] = {
      {"status: done\ntitle: null\n", std::nullopt, std::nullopt, false},
      {"status: done\ntitle: 'null'\n", "null", std::nullopt, false},
      {"status: done\ntitle:\n", std::nullopt, std::nullopt, false},
      {"status: done\ntitle: !!null ~\n", std::nullopt, std::nullopt, false},
      {"status: done\ntitle: !!str 12\n", "12", std::nullopt, false},
      {"status: done\ntitle: !note 12\n", "12", std::nullopt, false},
      {"status: done\nvisual_status: ~\npeople: []\n", std::nullopt, std::nullopt, true},
      {"status: done\nvisual_status: !not_applicable\n", std::nullopt, Phase::NotApplicable, false},
      {"status: !done\npeople:\n", std::nullopt, std::nullopt, false},
      {"status: !done ~\nvisual_status: !not_applicable NULL\n", std::nullopt, Phase::NotApplicable,
       false},
      {"title: |\n  a\n  b\nstatus: done\n", "a\nb\n", std::nullopt, false},
      {"status: done\ntitle: >-\n  a\n  b\n", "a b", std::nullopt, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    auto n = read_yaml<Note>(r.text);
    EXPECT_EQ(n.status, Phase::Done);
    EXPECT_EQ(n.title, r.title);
    EXPECT_EQ(n.visual_status, r.visual);
    EXPECT_EQ(n.people.has_value(), r.people_present);
  }
}

TEST(YamlReader, TextWithoutAFinalLineBreakKeepsAFinalBlockWhole) {
  // Front matter cut out of a note lacks the break before its closing line.
  EXPECT_EQ(read_yaml<Note>("status: done\ntitle: |\n  a").title, "a\n");
  EXPECT_EQ(read_yaml<Note>("status: done\ntitle: |-\n  a").title, "a");
  EXPECT_EQ(read_yaml<Note>("status: done\ntitle: |+\n  a\n\n").title, "a\n\n");
}

TEST(YamlReader, AliasesAreFollowedAndUnknownKeysSkipped) {
  auto n = read_yaml<Note>(
      "base: &who [ann, bob]\n"
      "status: &s done\n"
      "people: *who\n"
      "visual_status: *s\n"
      "<<: {title: merged}\n"
      "other: {deep: [1, {x: *who}]}\n"
      "other: again\n"
      "Status: Nope\n");
  EXPECT_EQ(n.people, (std::vector<std::string>{"ann", "bob"}));
  EXPECT_EQ(n.visual_status, Phase::Done);
  EXPECT_FALSE(n.title);  // merge keys merge nothing
  ASSERT_EQ(n.extra.size(), 5u);
  EXPECT_EQ(n.extra[1].first, "<<");
  EXPECT_EQ(n.extra[3].first, "other");
}

struct ErrorCase {
  const char* text;
  const char* error;
};

void expect_errors(std::span<const ErrorCase> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      read_yaml<Note>(c.text);
      ADD_FAILURE() << "no error";
    } catch (const SerialError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
}

TEST(YamlReader, RecordRulesFailWithPathAndPlace) {
  const ErrorCase cases[] = {
      {"{}", "missing field `status` at line 1 column 1"},
      {"title: x\n", "missing field `status` at line 1 column 1"},
      {"Status: done\n", "missing field `status` at line 1 column 1"},
      {"---\n", "missing field `status` at line 2 column 1"},
      {"# only a comment\n", "EOF while parsing a value at line 2 column 1"},
      {"", "EOF while parsing a value at line 1 column 1"},
      {"status: ~\n",
       "status: unknown variant `~`, expected one of `pending`, `done`, "
       "`not_applicable` at line 1 column 9"},
      {"status:\n",
       "status: unknown variant ``, expected one of `pending`, `done`, "
       "`not_applicable` at line 1 column 8"},
      {"status: Done\n",
       "status: unknown variant `Done`, expected one of `pending`, `done`, "
       "`not_applicable` at line 1 column 9"},
      {"status: !done x\n",
       "status: invalid value: string \"x\", expected null at line 1 column 9"},
      {"status: !done 'null'\n",
       "status: invalid value: string \"null\", expected null at line 1 column 9"},
      {"status: [done]\n",
       "status: invalid type: sequence, expected a YAML tag starting with '!' at line 1 column 9"},
      {"status: {done: ~}\n",
       "status: invalid type: map, expected a YAML tag starting with '!' at line 1 column 9"},
      {"status: !Done\n",
       "status: unknown variant `Done`, expected one of `pending`, `done`, "
       "`not_applicable` at line 1 column 9"},
      {"status: done\nvisual_status: ''\n",
       "visual_status: unknown variant ``, expected one of `pending`, `done`, `not_applicable` "
       "at line 2 column 16"},
      {"status: done\ntitle: a\ntitle: b\n", "duplicate field `title` at line 3 column 1"},
      {"status: done\ntitle: ~\ntitle: b\n", "duplicate field `title` at line 3 column 1"},
      {"status: done\nis_favorite: yes\n",
       "is_favorite: invalid type: string \"yes\", expected a boolean at line 2 column 14"},
      {"status: done\nis_favorite: 'true'\n",
       "is_favorite: invalid type: string \"true\", expected a boolean at line 2 column 14"},
      {"status: done\nduration_secs: '12'\n",
       "duration_secs: invalid type: string \"12\", expected f64 at line 2 column 16"},
      {"status: done\nattempts: -1\n",
       "attempts: invalid value: integer `-1`, expected u32 at line 2 column 11"},
      {"status: done\nattempts: 4294967296\n",
       "attempts: invalid value: integer `4294967296`, expected u32 at line 2 column 11"},
      {"status: done\nattempts: 1.5\n",
       "attempts: invalid type: floating point `1.5`, expected u32 at line 2 column 11"},
      {"status: done\nattempts: 007\n",
       "attempts: invalid type: string \"007\", expected u32 at line 2 column 11"},
      {"status: done\ntranscribed_at: 2024-05-01\n",
       "transcribed_at: invalid value: string \"2024-05-01\", expected an RFC 3339 date-time at "
       "line 2 column 17"},
      {"status: done\npeople: ann\n",
       "people: invalid type: string \"ann\", expected a sequence at line 2 column 9"},
      {"status: done\npeople: [a, [b]]\n",
       "people[1]: invalid type: sequence, expected a string at line 2 column 13"},
      {"status: done\nitems:\n- ref_label: a\n  file_path: b\n-\n",
       "items[1]: missing field `ref_label` at line 5 column 2"},
      {"status: done\nitems:\n- ref_label: a\n",
       "items[0]: missing field `file_path` at line 3 column 3"},
      {"status: done\nitems: [[a, b]]\n",
       "items[0]: invalid type: sequence, expected struct Item at line 2 column 9"},
      {"status: done\nitems: [x]\n",
       "items[0]: invalid type: string \"x\", expected struct Item at line 2 column 9"},
      {"status: done\nitems:\n- ref_label: a\n  ref_label: b\n",
       "items[0]: duplicate field `ref_label` at line 4 column 3"},
      {"- status\n", "invalid type: sequence, expected struct Note at line 1 column 1"},
      {"done\n", "invalid type: string \"done\", expected struct Note at line 1 column 1"},
      {"~\n", "invalid type: null, expected struct Note at line 1 column 1"},
      {"? [a]\n: b\nstatus: done\n",
       "invalid type: sequence, expected field identifier at line 1 column 3"},
      {"status: done\ntitle: !!null x\n",
       "title: invalid value: string \"x\", expected null at line 2 column 8"},
      {"status: done\nis_favorite: !!bool 1\n",
       "is_favorite: invalid value: string \"1\", expected a boolean at line 2 column 14"},
  };
  expect_errors(cases);
}

TEST(YamlReader, TagsTheRulesRefuseFailWithPathAndPlace) {
  // A tag asks for a kind; only a plain scalar of that kind answers it, and the
  // bare tag asks for nothing. The same rules hold in the values kept for
  // unknown keys, nested ones and keys included.
  const std::string bare =
      "the tag `!` names no type: write `!!str` for a text, or leave the tag out";
  const std::string bare_title = "title: " + bare + " at line 2 column 8";
  const std::string bare_people = "people: " + bare + " at line 2 column 9";
  const std::string bare_key = "mine: " + bare + " at line 3 column 3";
  const ErrorCase cases[] = {
      {"status: done\ntitle: !!null\n",
       "title: invalid value: empty value, expected null at line 2 column 8"},
      {"status: done\ntitle: !!null ''\n",
       "title: invalid value: quoted string \"\", expected null at line 2 column 8"},
      {"status: done\nis_favorite: !!bool \"true\"\n",
       "is_favorite: invalid value: quoted string \"true\", expected a boolean at line 2 "
       "column 14"},
      {"status: done\nattempts: !!int |\n  12\n",
       "attempts: invalid value: block string \"12\\n\", expected an integer at line 2 column 11"},
      {"status: done\nduration_secs: !!float '1.5'\n",
       "duration_secs: invalid value: quoted string \"1.5\", expected a float at line 2 column 16"},
      {"status: done\ntitle: ! 12\n", bare_title.c_str()},
      {"status: done\npeople: ! [a]\n", bare_people.c_str()},
      {"status: done\npeople: !!map [a]\n",
       "people: invalid type: sequence, expected a map at line 2 column 9"},
      {"status: done\npeople: !!str [a]\n",
       "people: invalid type: sequence, expected a string at line 2 column 9"},
      {"status: done\nitems: !!seq {a: 1}\n",
       "items: invalid type: map, expected a sequence at line 2 column 8"},
      {"status: done\nmine: !!bool \"true\"\n",
       "mine: invalid value: quoted string \"true\", expected a boolean at line 2 column 7"},
      {"status: done\nmine:\n  deep: [1, !!null '']\n",
       "mine.deep[1]: invalid value: quoted string \"\", expected null at line 3 column 13"},
      {"status: done\nmine:\n  ! k: v\n", bare_key.c_str()},
      {"status: done\n!!int x: 1\n",
       "invalid value: string \"x\", expected an integer at line 2 column 1"},
  };
  expect_errors(cases);
  // What the rules take.
  auto v = read_yaml<YamlValue>(
      "a: !!null ~\nb: !!bool False\nc: !!int 0x10\nd: !!float 3\ne: !!str ~\n"
      "f: !!seq [x]\ng: !!map {x: 1}\nh: !!set {x: ~}\ni: !!binary aGk=\n");
  EXPECT_TRUE(v.find("a")->is_null());
  EXPECT_EQ(v.find("b")->kind(), Kind::Bool);
  EXPECT_EQ(v.find("c")->kind(), Kind::Unsigned);
  EXPECT_EQ(v.find("d")->kind(), Kind::Float);
  EXPECT_EQ(v.find("e")->as_string(), "~");
  EXPECT_EQ(v.find("f")->kind(), Kind::Array);
  EXPECT_EQ(v.find("h")->kind(), Kind::Object);
  EXPECT_EQ(v.find("i")->as_string(), "aGk=");
}

TEST(YamlReader, BrokenYamlFailsWithTheParsersPlace) {
  const ErrorCase cases[] = {
      {"status: done\n---\nstatus: done\n",
       "more than one document in the text at line 2 column 1"},
      {"status: done\n...\n---\n", "more than one document in the text at line 3 column 1"},
      {"status: \"done\n",
       "found unexpected end of stream, while scanning a quoted scalar at line 2 column 1"},
      {"status: done\n title: x\n",
       "mapping values are not allowed in this context at line 2 column 7"},
      {"status: done\ttitle: x: y\n",
       "mapping values are not allowed in this context at line 1 column 19"},
      {"a: [1, 2\n",
       "did not find expected ',' or ']', while parsing a flow sequence at line 2 "
       "column 1"},
      {"status: *nowhere\n", "unknown anchor at line 1 column 9"},
      {"a: &x [*x]\n", "unknown anchor at line 1 column 8"},
      {"status: done\ntitle: \"\x01\"\n", "control characters are not allowed at line 2 column 9"},
      {"status: done\ntitle: \xC3\x28\n", "invalid trailing UTF-8 octet at line 2 column 9"},
  };
  expect_errors(cases);
}

TEST(YamlReader, NestingPastTheLimitFailsCleanly) {
  std::string flow(200, '[');
  EXPECT_THROW(
      {
        try {
          read_yaml<YamlValue>(flow);
        } catch (const SerialError& e) {
          EXPECT_STREQ(e.what(), "recursion limit exceeded at line 1 column 129");
          throw;
        }
      },
      SerialError);
  std::string block;
  for (int i = 0; i < 130; ++i) block += std::string(static_cast<std::size_t>(i) * 2, ' ') + "k:\n";
  EXPECT_THROW(read_yaml<YamlValue>(block), SerialError);
  // 128 levels are fine.
  std::string deep = std::string(127, '[') + std::string(127, ']');
  EXPECT_NO_THROW(read_yaml<YamlValue>("a: " + deep + "\nstatus: done\n"));
  EXPECT_NO_THROW(read_yaml<Note>("a: " + deep + "\nstatus: done\n"));
}

// Nine levels of ten aliases each: a billion leaves if expanded.
std::string alias_bomb() {
  std::string text = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
  for (int i = 1; i < 9; ++i) {
    text += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [";
    for (int j = 0; j < 10; ++j) text += std::string(j ? ", " : "") + "*a" + std::to_string(i - 1);
    text += "]\n";
  }
  return text;
}

TEST(YamlReader, AliasBombsStopAtTheBudget) {
  std::string bomb = alias_bomb();
  try {
    read_yaml<YamlValue>(bomb);
    ADD_FAILURE() << "no error";
  } catch (const SerialError& e) {
    EXPECT_NE(std::string(e.what()).find("alias expansion limit exceeded"), std::string::npos)
        << e.what();
  }
  // A record that keeps unknown keys copies them, and the copy stops at the
  // budget too.
  EXPECT_THROW(read_yaml<Note>(bomb + "status: done\n"), SerialError);
  // A bomb under a key the record reads fails the same way.
  EXPECT_THROW(read_yaml<Note>(bomb + "status: done\npeople: *a8\n"), SerialError);
}

// Few nodes, long texts: a 36 KB note whose list of 5000 aliases to a 16 KB
// text would be 80 MB once read, though it enters fewer nodes than a count of
// nodes would stop.
std::string wide_bomb(const std::string& key) {
  std::string text = "status: done\nlong: &s '" + std::string(16000, 'x') + "'\n" + key + ": [";
  for (int i = 0; i < 5000; ++i) text += i ? ", *s" : "*s";
  return text + "]\n";
}

TEST(YamlReader, AliasExpansionStopsAtASizeNotACount) {
  const std::pair<const char*, std::function<void()>> reads[] = {
      {"a record field", [] { read_yaml<Note>(wide_bomb("people")); }},
      {"a key kept as it is", [] { read_yaml<Note>(wide_bomb("mine")); }},
      {"any value", [] { read_yaml<YamlValue>(wide_bomb("mine")); }},
      {"nested levels", [] { read_yaml<YamlValue>(alias_bomb()); }},
  };
  for (const auto& [what, read] : reads) {
    SCOPED_TRACE(what);
    auto start = std::chrono::steady_clock::now();
    try {
      read();
      ADD_FAILURE() << "no error";
    } catch (const SerialError& e) {
      EXPECT_NE(std::string(e.what()).find("alias expansion limit exceeded"), std::string::npos)
          << e.what();
    }
    // It stops early instead of copying first: a generous bound, not a timing.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
  // The people list stops where the copies pass the limit, long before its end.
  try {
    read_yaml<Note>(wide_bomb("people"));
  } catch (const SerialError& e) {
    EXPECT_LT(e.column(), 2000u);
    EXPECT_NE(e.bare_message().find("people["), std::string::npos) << e.what();
  }
}

TEST(YamlReader, ADocumentWithoutAliasesIsNeverTooBig) {
  // The budget is the document's own size plus room for copies, so a large
  // document reads, and so does one copy of it.
  std::string text = "status: done\nbig: &l [";
  for (int i = 0; i < 20000; ++i) text += i ? ",1" : "1";
  text += "]\ncopy: *l\n";
  auto n = read_yaml<Note>(text);
  ASSERT_EQ(n.extra.size(), 2u);
  EXPECT_EQ(n.extra[1].second.items().size(), 20000u);
}

TEST(YamlReader, ModestAliasingStaysWithinTheBudget) {
  std::string text = "list: &l [";
  for (int i = 0; i < 100; ++i) text += std::string(i ? ", " : "") + "item";
  text += "]\nstatus: done\n";
  for (int i = 0; i < 50; ++i) text += "copy" + std::to_string(i) + ": *l\n";
  auto n = read_yaml<Note>(text);
  EXPECT_EQ(n.extra.size(), 51u);
  EXPECT_EQ(n.extra[50].second.items().size(), 100u);
}

TEST(YamlReader, KeyOrderDoesNotChangeTheRecord) {
  auto a = read_yaml<Note>("status: done\ntitle: t\npeople: [a]\nis_favorite: false\n");
  auto b = read_yaml<Note>("people: [a]\nis_favorite: false\ntitle: t\nstatus: done\n");
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace tessaly::serial
