// The record machinery on small records of its own: each reading rule once,
// in JSON text and in JSON value form.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/src/serial/serial.h"

namespace tessaly::serial {
namespace {

enum class Colour { Red, DarkBlue };

const EnumTable<Colour>& serial_enum(const Colour*) {
  static constexpr EnumEntry<Colour> entries[] = {{Colour::Red, "red", "Red"},
                                                  {Colour::DarkBlue, "dark_blue", "DarkBlue"}};
  static const EnumTable<Colour> table{"Colour", entries};
  return table;
}

struct Inner {
  std::string a;
  bool b = false;
};

const Schema<Inner>& serial_schema(const Inner*) {
  static const Schema<Inner> s("Inner", [](auto& s) {
    s.field("a", &Inner::a).required();
    s.field("b", &Inner::b);
  });
  return s;
}

int g_defaults_made = 0;

std::string make_default_name() {
  ++g_defaults_made;
  return "fresh";
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return "enc:" + out;
}

std::optional<std::string> lower(std::string s) {
  if (s.rfind("enc:", 0) != 0) return s;  // stored in the clear
  if (s == "enc:BROKEN") return std::nullopt;
  std::string out = s.substr(4);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

const StringTransform kShout{upper, lower};

struct Outer {
  bool must = false;
  std::string name;
  std::uint32_t hour = 23;
  std::int32_t step = 0;
  std::optional<std::string> note;
  std::vector<std::string> tags;
  Colour colour = Colour::Red;
  bool hidden = false;
  std::string secret;
  Inner inner;
  std::optional<Inner> maybe;
};

const Schema<Outer>& serial_schema(const Outer*) {
  static const Schema<Outer> s("Outer", [](auto& s) {
    s.field("must", &Outer::must).required();
    s.field("name", &Outer::name).alias("old_name").default_to(make_default_name);
    s.field("hour", &Outer::hour);
    s.field("step", &Outer::step);
    s.field("note", &Outer::note).skip_if_empty();
    s.field("tags", &Outer::tags);
    s.field("colour", &Outer::colour);
    s.field("hidden", &Outer::hidden).skip_if_false();
    s.field("secret", &Outer::secret).transform(&kShout);
    s.field("inner", &Outer::inner);
    s.field("maybe", &Outer::maybe);
  });
  return s;
}

struct Case {
  const char* text;
  const char* error;  // empty: reads fine
};

TEST(RecordText, ErrorsAreExactAndPositioned) {
  const Case cases[] = {
      {R"({})", "missing field `must` at line 1 column 2"},
      {R"({"must": true, "must": false})", "duplicate field `must` at line 1 column 22"},
      {R"({"must": true, "name": "x", "old_name": "y"})",
       "duplicate field `name` at line 1 column 39"},
      {R"({"must": "true"})",
       "must: invalid type: string \"true\", expected a boolean at line 1 column 15"},
      {R"({"must": null})", "must: invalid type: null, expected a boolean at line 1 column 13"},
      {R"({"must": true, "hour": -1})",
       "hour: invalid value: integer `-1`, expected u32 at line 1 column 25"},
      {R"({"must": true, "hour": 4294967296})",
       "hour: invalid value: integer `4294967296`, expected u32 at line 1 column 33"},
      {R"({"must": true, "hour": 23.0})",
       "hour: invalid type: floating point `23.0`, expected u32 at line 1 column 27"},
      {R"({"must": true, "step": 2147483648})",
       "step: invalid value: integer `2147483648`, expected i32 at line 1 column 33"},
      {R"({"must": true, "colour": "Red"})",
       "colour: unknown variant `Red`, expected `red` or `dark_blue` at line 1 column 30"},
      {R"({"must": true, "colour": {"red": null, "x": null}})",
       "colour: invalid value: map, expected map with a single key at line 1 column 43"},
      {R"({"must": true, "colour": null})",
       "colour: invalid type: null, expected a string at line 1 column 29"},
      {R"({"must": true, "colour": 2})",
       "colour: invalid type: integer `2`, expected a string at line 1 column 26"},
      {R"({"must": true, "colour": {}})",
       "colour: invalid value: map, expected map with a single key at line 1 column 27"},
      {R"({"must": true, "tags": "a"})",
       "tags: invalid type: string \"a\", expected a sequence at line 1 column 26"},
      {R"({"must": true, "inner": {}})", "inner: missing field `a` at line 1 column 26"},
      {R"({"must": true, "inner": 5})",
       "inner: invalid type: integer `5`, expected struct Inner at line 1 column 25"},
      {R"({"must": true,})", "trailing comma at line 1 column 15"},
      {R"({"must": true} x)", "trailing characters at line 1 column 16"},
      {R"({"must": true)", "EOF while parsing an object at line 1 column 13"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"{\n  \"must\": tru\n}", "must: expected ident at line 2 column 14"},
      {R"({"must": true, "zzz": [1, {"a": }]})", "zzz[1].a: expected value at line 1 column 33"},
      {R"([])", "invalid length 0, expected struct Outer with 11 elements"},
      {R"([true, "n", 1, 2, null, [], "red", false, "", {"a": "x"}, null, 1])",
       "invalid length 12, expected fewer elements in array"},
      {R"("x")", "invalid type: string \"x\", expected struct Outer at line 1 column 3"},
      {R"({"must": true, "unknown": {"deep": [1, 2]}, "unknown": 3, "MUST": "no"})", ""},
      {R"({"must": true, "colour": {"dark_blue": null}})", ""},
      {R"([false])", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    if (*c.error == 0) {
      EXPECT_NO_THROW(read_json_text<Outer>(c.text));
      continue;
    }
    try {
      read_json_text<Outer>(c.text);
      ADD_FAILURE() << "no error";
    } catch (const SerialError& e) {
      // positional errors carry the place too; compare the bare text where none is given
      std::string got = std::string(c.error).find(" at line ") == std::string::npos
                            ? e.bare_message()
                            : std::string(e.what());
      EXPECT_EQ(got, c.error);
    }
  }
}

TEST(RecordText, DefaultsAreComputedOnlyForAbsentKeys) {
  g_defaults_made = 0;
  auto r = read_json_text<Outer>(R"({"must": true, "old_name": "legacy"})");
  EXPECT_EQ(r.name, "legacy");
  EXPECT_EQ(g_defaults_made, 0);
  r = read_json_text<Outer>(R"({"must": true})");
  EXPECT_EQ(r.name, "fresh");
  EXPECT_EQ(g_defaults_made, 1);
  EXPECT_EQ(r.hour, 23u);
  // A short positional array defaults the rest.
  r = read_json_text<Outer>(R"([true, "p", 7])");
  EXPECT_EQ(r.name, "p");
  EXPECT_EQ(r.hour, 7u);
  EXPECT_EQ(r.colour, Colour::Red);
}

TEST(RecordText, WritesPrettyInDeclarationOrderWithSkipRules) {
  Outer r;
  r.must = true;
  r.name = "n\"q";
  r.tags = {"a"};
  r.colour = Colour::DarkBlue;
  r.secret = "pw";
  r.inner.a = "x";
  EXPECT_EQ(write_json_text(r),
            "{\n"
            "  \"must\": true,\n"
            "  \"name\": \"n\\\"q\",\n"
            "  \"hour\": 23,\n"
            "  \"step\": 0,\n"
            "  \"tags\": [\n"
            "    \"a\"\n"
            "  ],\n"
            "  \"colour\": \"dark_blue\",\n"
            "  \"secret\": \"enc:PW\",\n"
            "  \"inner\": {\n"
            "    \"a\": \"x\",\n"
            "    \"b\": false\n"
            "  },\n"
            "  \"maybe\": null\n"
            "}");
  r.tags.clear();
  r.hidden = true;
  r.note = "";
  EXPECT_EQ(
      write_json_text(r, {0}),
      R"({"must":true,"name":"n\"q","hour":23,"step":0,"note":"","tags":[],"colour":"dark_blue","hidden":true,"secret":"enc:PW","inner":{"a":"x","b":false},"maybe":null})");
}

TEST(RecordText, TransformReadsProtectedAndClearAndDropsUnreadable) {
  EXPECT_EQ(read_json_text<Outer>(R"({"must": true, "secret": "enc:PW"})").secret, "pw");
  EXPECT_EQ(read_json_text<Outer>(R"({"must": true, "secret": "plain"})").secret, "plain");
  EXPECT_EQ(read_json_text<Outer>(R"({"must": true, "secret": "enc:BROKEN"})").secret, "");
}

TEST(RecordValue, SameRulesOnValuesInKeyOrder) {
  // Members are examined in ascending key order: "hour" sorts before "must".
  nlohmann::json v = {{"must", "x"}, {"hour", "y"}};
  try {
    read_json_value<Outer>(v);
    FAIL();
  } catch (const SerialError& e) {
    EXPECT_STREQ(e.what(), "hour: invalid type: string \"y\", expected u32");
  }
  nlohmann::json alias = {{"must", true}, {"name", "a"}, {"old_name", "b"}};
  EXPECT_THROW(read_json_value<Outer>(alias), SerialError);
  Outer r;
  r.must = true;
  r.inner.a = "z";
  r.secret = "pw";
  nlohmann::json out;
  write_json_value(r, out);
  EXPECT_EQ(out["secret"], "enc:PW");
  auto back = read_json_value<Outer>(out);
  EXPECT_EQ(back.secret, "pw");
  EXPECT_EQ(back.inner.a, "z");
  nlohmann::json arr = nlohmann::json::array();
  for (int i = 0; i < 12; ++i) arr.push_back(nullptr);
  try {
    read_json_value<Outer>(arr);
    FAIL();
  } catch (const SerialError& e) {
    EXPECT_STREQ(e.what(), "[0]: invalid type: null, expected a boolean");
  }
}

// --- flatten, rest and internally tagged enums

struct Common {
  std::string id;
};
const Schema<Common>& serial_schema(const Common*) {
  static const Schema<Common> s("Common", [](auto& s) { s.field("id", &Common::id).required(); });
  return s;
}

struct Open {
  Common common;
  int n = 0;
  std::vector<std::pair<std::string, nlohmann::json>> extra;
};
const Schema<Open>& serial_schema(const Open*) {
  static const Schema<Open> s("Open", [](auto& s) {
    s.flatten(&Open::common);
    s.field("n", &Open::n);
    s.rest(&Open::extra);
  });
  return s;
}

TEST(RecordShapes, FlattenedMembersAndUnknownKeysSurviveARewrite) {
  auto r = read_json_text<Open>(R"({"z": [1], "id": "x", "a": {"b": null}, "n": 2})");
  EXPECT_EQ(r.common.id, "x");
  ASSERT_EQ(r.extra.size(), 2u);
  EXPECT_EQ(write_json_text(r, {0}), R"({"id":"x","n":2,"z":[1],"a":{"b":null}})");
  EXPECT_THROW(read_json_text<Open>(R"({"n": 1})"), SerialError);
}

struct GitRepo {
  std::string path;
  std::optional<std::string> author;
};
struct Chat {
  std::vector<std::string> chats;
};
const Schema<GitRepo>& serial_schema(const GitRepo*) {
  static const Schema<GitRepo> s("GitRepo", [](auto& s) {
    s.field("path", &GitRepo::path).required();
    s.field("author", &GitRepo::author);
  });
  return s;
}
const Schema<Chat>& serial_schema(const Chat*) {
  static const Schema<Chat> s("Chat", [](auto& s) { s.field("chats", &Chat::chats); });
  return s;
}
using SourceKind = std::variant<GitRepo, Chat>;
}  // namespace

// Found by argument-dependent lookup through the alternatives' namespace.
namespace {
const TaggedTable<SourceKind>& serial_tagged(const SourceKind*) {
  static const TaggedTable<SourceKind> t{"SourceKind", "type", {"GitRepo", "Chat"}};
  return t;
}

TEST(RecordShapes, InternallyTaggedEnums) {
  auto k = read_json_text<SourceKind>(R"({"path": "/r", "type": "GitRepo", "repo_name": "x"})");
  ASSERT_TRUE(std::holds_alternative<GitRepo>(k));
  EXPECT_EQ(std::get<GitRepo>(k).path, "/r");
  EXPECT_EQ(write_json_text(k, {0}), R"({"type":"GitRepo","path":"/r","author":null})");
  k = read_json_text<SourceKind>(R"(["Chat", ["a"]])");
  EXPECT_EQ(std::get<Chat>(k).chats.size(), 1u);

  const Case cases[] = {
      {R"({"type": "Chat"})", ""},
      {R"({"type": "GitRepo"})", "missing field `path`"},
      {R"({"path": "/r"})", "missing field `type`"},
      {R"({"type": "Chat", "type": "Chat"})", "duplicate field `type`"},
      {R"({"type": "chat"})", "unknown variant `chat`, expected `GitRepo` or `Chat`"},
      {R"("GitRepo")",
       "invalid type: string \"GitRepo\", expected internally tagged enum SourceKind"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    for (int form = 0; form < 2; ++form) {
      try {
        if (form == 0) {
          read_json_text<SourceKind>(c.text);
        } else {
          auto v = nlohmann::json::parse(c.text, nullptr, true, false);
          // nlohmann keeps the last of two equal keys; the duplicate case is text only
          if (std::string(c.text).find("\"type\": \"Chat\", \"type\"") != std::string::npos)
            continue;
          read_json_value<SourceKind>(v);
        }
        EXPECT_EQ(*c.error, 0) << "form " << form;
      } catch (const SerialError& e) {
        EXPECT_EQ(e.bare_message(), c.error) << "form " << form;
      }
    }
  }
}

TEST(RecordShapes, JsonSchemaFollowsTheTable) {
  nlohmann::json schema;
  describe_json_schema<Outer>(schema);
  EXPECT_EQ(schema["type"], "object");
  EXPECT_EQ(schema["required"], nlohmann::json::array({"must"}));
  EXPECT_EQ(schema["properties"]["hour"]["maximum"], 4294967295u);
  EXPECT_EQ(schema["properties"]["colour"]["enum"], nlohmann::json::array({"red", "dark_blue"}));
  EXPECT_EQ(schema["properties"]["inner"]["required"], nlohmann::json::array({"a"}));
}

}  // namespace
}  // namespace tessaly::serial
