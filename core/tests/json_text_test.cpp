// The JSON text reader and writer below the record tables: numbers whatever
// the locale, UTF-8 at the edge, nesting limits, and values that JSON text
// cannot hold as they are.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>

#include "core/src/serial/serial.h"
#include "platform/src/process.h"
#include "test_support.h"

namespace tessaly::serial {
namespace {

// Puts a locale whose decimal point is a comma in place for numbers, as a
// German desktop has. The machine may have no such locale installed, so the
// test compiles a tiny one (numbers only) into a temporary folder.
class CommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::write_file(dir_ / "comma.src",
                        "LC_NUMERIC\n"
                        "decimal_point \"<U002C>\"\n"
                        "thousands_sep \"<U002E>\"\n"
                        "grouping 3;3\n"
                        "END LC_NUMERIC\n");
    // localedef warns about the categories left out and exits non-zero; the
    // check below is whether the locale took.
    platform::run_quietly("/usr/bin/localedef",
                          {"-c", "-i", (dir_ / "comma.src").string(), (dir_ / "xx_XX").string()});
    if (!std::setlocale(LC_NUMERIC, "xx_XX")) GTEST_SKIP() << "localedef could not make a locale";
    ASSERT_EQ(std::strtod("1.5", nullptr), 1.0) << "the comma locale is not in effect";
  }
  void TearDown() override { std::setlocale(LC_NUMERIC, "C"); }

  testing::TempDir dir_;
  testing::ScopedEnv locpath_{"LOCPATH", dir_.path().string()};
};

TEST_F(CommaLocale, NumbersReadAndWriteWithAPoint) {
  struct Row {
    const char* text;
    double value;
  };
  const Row rows[] = {
      {"1.5", 1.5},
      {"-0.25", -0.25},
      {"1e3", 1000.0},
      {"2.5E-3", 0.0025},
      {"1e-400", 0.0},
      {"-1e-400", -0.0},
      {"0.0000001e-320", 0.0},
      {"18446744073709551616", 18446744073709551616.0},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(read_json_text<double>(row.text), row.value) << row.text;
  }
  EXPECT_TRUE(std::signbit(read_json_text<double>("-1e-400")));
  EXPECT_EQ(write_json_text(1.5), "1.5");
  EXPECT_EQ(write_json_text(std::vector<double>{0.1, 2.0, 1e21}, {0}), "[0.1,2.0,1e21]");
  nlohmann::json any = read_json_text<nlohmann::json>(R"({"x": 7.25})");
  EXPECT_EQ(any["x"], 7.25);
}

TEST(JsonTextNumbers, TooLargeForADoubleIsAnError) {
  for (const char* text : {"1e400", "-1e400", "1000000000e300", "0.1e310"}) {
    try {
      read_json_text<double>(text);
      ADD_FAILURE() << text;
    } catch (const SerialError& e) {
      EXPECT_EQ(e.bare_message(), "number out of range") << text;
    }
  }
  EXPECT_EQ(read_json_text<double>("1000000000e-320"), 1e-311);
}

// A record with one member: other keys are skipped, not read.
struct Probe {
  std::vector<std::string> a;
};

const Schema<Probe>& serial_schema(const Probe*) {
  static const Schema<Probe> s("Probe", [](auto& s) { s.field("a", &Probe::a); });
  return s;
}

std::string read_error(std::string_view text) {
  try {
    read_json_text<Probe>(text);
  } catch (const SerialError& e) {
    return e.what();
  }
  return "";
}

TEST(JsonTextUtf8, IllFormedBytesInStringsAndKeysAreRefusedWithTheirPlace) {
  struct Row {
    std::string text;
    std::string error;
  };
  const Row rows[] = {
      {"{\"a\": [\"ok \xFF\"]}", "a[0]: invalid UTF-8 (byte 0xFF) in a string at line 1 column 12"},
      {"{\"k\xC3\": []}", "invalid UTF-8 (byte 0xC3) in a key at line 1 column 4"},
      // overlong "/", an encoded surrogate, past U+10FFFF, a lone continuation byte
      {"{\"a\": [\"\xC0\xAF\"]}", "a[0]: invalid UTF-8 (byte 0xC0) in a string at line 1 column 9"},
      {"{\"a\": [\"\xED\xA0\x80\"]}",
       "a[0]: invalid UTF-8 (byte 0xED) in a string at line 1 column 9"},
      {"{\"a\": [\"\xF4\x90\x80\x80\"]}",
       "a[0]: invalid UTF-8 (byte 0xF4) in a string at line 1 column 9"},
      {"{\n  \"a\": [\"\xC3\xA9\x80\"]}",
       "a[0]: invalid UTF-8 (byte 0x80) in a string at line 2 column 12"},
      // cut short by the closing quote, and by the end of the text
      {"{\"a\": [\"\xE2\x82\"]}", "a[0]: invalid UTF-8 (byte 0xE2) in a string at line 1 column 9"},
      {"{\"a\": [\"\xF0\x9F", "a[0]: invalid UTF-8 (byte 0xF0) in a string at line 1 column 9"},
      // skipped values are checked too
      {"{\"a\": [], \"b\": {\"c\": \"\xFE\"}}",
       "b.c: invalid UTF-8 (byte 0xFE) in a string at line 1 column 23"},
      {"{\"caf\xC3\xA9\": [\"\xF0\x9F\x99\x82 \xE2\x82\xAC\"]}", ""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(read_error(row.text), row.error) << row.text;
  }
}

TEST(JsonTextUtf8, WritingATextThatIsNotUtf8FailsInsteadOfMakingAnUnreadableFile) {
  EXPECT_EQ(write_json_text(std::string("caf\xC3\xA9 \xF0\x9F\x99\x82"), {0}),
            "\"caf\xC3\xA9 \xF0\x9F\x99\x82\"");
  try {
    write_json_text(std::vector<std::string>{"ok", "ab\xFF"});
    ADD_FAILURE() << "no error";
  } catch (const SerialError& e) {
    EXPECT_STREQ(e.what(),
                 "cannot write a text that is not valid UTF-8 (byte 0xFF at byte 3) as JSON");
  }
  std::map<std::string, int> bad_key{{"\xC3", 1}};
  EXPECT_THROW(write_json_text(bad_key), SerialError);
}

// --- the place in errors

using Nested = std::map<std::string, std::vector<std::map<std::string, std::int32_t>>>;

TEST(JsonErrors, NameTheKeyPathInTextAndValueForms) {
  struct Row {
    const char* text;
    const char* error;  // the value form gives the same without the position
    const char* position;
  };
  const Row rows[] = {
      {R"({"x": [{"n": 1}, {"n": "2"}]})", "x[1].n: invalid type: string \"2\", expected i32",
       " at line 1 column 26"},
      {R"({"x": [{"n": 1}], "y": [{}, {}, {"m": -1, "n": null}]})",
       "y[2].n: invalid type: null, expected i32", " at line 1 column 51"},
      {R"({"x": 5})", "x: invalid type: integer `5`, expected a sequence", " at line 1 column 7"},
      {R"([])", "invalid type: sequence, expected a map", " at line 1 column 2"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    try {
      read_json_text<Nested>(row.text);
      ADD_FAILURE() << "no error from the text";
    } catch (const SerialError& e) {
      EXPECT_EQ(e.what(), std::string(row.error) + row.position);
    }
    auto value = nlohmann::json::parse(row.text);
    try {
      read_json_value<Nested>(value);
      ADD_FAILURE() << "no error from the value";
    } catch (const SerialError& e) {
      EXPECT_STREQ(e.what(), row.error);
    }
  }
  // Text only: a fault in the text itself names where the reader was.
  const std::pair<const char*, const char*> syntax[] = {
      {R"({"x": [{"n": 1} {"n": 2}]})", "x: expected `,` or `]` at line 1 column 17"},
      {R"({"x": [{"n": 1,}]})", "x[0]: trailing comma at line 1 column 16"},
      {R"({"x": [{"n": tru}]})", "x[0].n: expected ident at line 1 column 17"},
      {R"({"x": [], "y" [})", "expected `:` at line 1 column 15"},
  };
  for (const auto& [text, error] : syntax) {
    try {
      read_json_text<Nested>(text);
      ADD_FAILURE() << text;
    } catch (const SerialError& e) {
      EXPECT_STREQ(e.what(), error) << text;
    }
  }
}

// --- nesting

// `depth` arrays inside each other, built without recursion.
nlohmann::json nested_arrays(std::size_t depth) {
  nlohmann::json root = nlohmann::json::array();
  nlohmann::json* inner = &root;
  for (std::size_t i = 1; i < depth; ++i) {
    inner->push_back(nlohmann::json::array());
    inner = &inner->back();
  }
  return root;
}

std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST(JsonNesting, DeepValuesAreRefusedWithThePlaceInsteadOfOverflowingTheStack) {
  const std::size_t kDeep = 100'000;
  std::string deep_path = repeat("[0]", kMaxDepth);

  // JSON text, deeply nested.
  try {
    read_json_text<nlohmann::json>(repeat("[", kDeep));
    ADD_FAILURE() << "no error";
  } catch (const SerialError& e) {
    EXPECT_EQ(e.bare_message(), deep_path + ": recursion limit exceeded");
  }
  // A value held in memory, read through the record machinery.
  nlohmann::json deep = nested_arrays(kDeep);
  try {
    read_json_value<nlohmann::json>(deep);
    ADD_FAILURE() << "no error";
  } catch (const SerialError& e) {
    EXPECT_EQ(std::string(e.what()), deep_path + ": recursion limit exceeded");
  }
  // Written: refused, both as text and as a value.
  deep = nested_arrays(kDeep);
  const std::string write_error =
      deep_path + ": cannot write a value nested deeper than 128 levels";
  try {
    write_json_text(deep);
    ADD_FAILURE() << "no error";
  } catch (const SerialError& e) {
    EXPECT_EQ(std::string(e.what()), write_error);
  }
  nlohmann::json copy;
  EXPECT_THROW(write_json_value(deep, copy), SerialError);
  nlohmann::json deep_object = nlohmann::json::object();
  nlohmann::json* inner = &deep_object;
  for (std::size_t i = 0; i < 200; ++i)
    inner = &((*inner)[i % 2 ? "b" : "a"] = nlohmann::json::object());
  try {
    write_json_text(std::map<std::string, nlohmann::json>{{"payload", deep_object}});
    ADD_FAILURE() << "no error";
  } catch (const SerialError& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("a.b.a.b.a.b.")) << e.what();
  }
}

TEST(JsonNesting, AsDeepAsTheLimitRoundTrips) {
  for (auto* codec_form : {"text", "value"}) {
    SCOPED_TRACE(codec_form);
    nlohmann::json at_limit = nested_arrays(kMaxDepth);
    if (std::string_view(codec_form) == "text") {
      std::string text = write_json_text(at_limit, {0});
      EXPECT_EQ(read_json_text<nlohmann::json>(text), at_limit);
      EXPECT_THROW(read_json_text<nlohmann::json>("[" + text + "]"), SerialError);
    } else {
      nlohmann::json written;
      write_json_value(at_limit, written);
      EXPECT_EQ(read_json_value<nlohmann::json>(written), at_limit);
      nlohmann::json over = nlohmann::json::array({at_limit});
      EXPECT_THROW(read_json_value<nlohmann::json>(over), SerialError);
    }
  }
}

TEST(JsonNesting, OrderedValuesKeepTheirOrderAndTheLimit) {
  const std::string text = R"({"b":1,"a":{"d":[2,{"z":null,"y":true}],"c":"3"}})";
  auto doc = read_json_text<nlohmann::ordered_json>(text);
  EXPECT_EQ(doc.dump(), text);
  EXPECT_EQ(write_json_text(doc, {0}), text);
  try {
    read_json_text<nlohmann::ordered_json>(R"({"notes": [{"x": )" + repeat("[", 100'000));
    ADD_FAILURE() << "no error";
  } catch (const SerialError& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("notes[0].x[0][0]")) << e.what();
    EXPECT_TRUE(std::string(e.what()).ends_with(": recursion limit exceeded at line 1 column 143"))
        << e.what();
  }
}

// --- binary data

TEST(JsonBinary, WrittenAndReadInTheFormDumpGivesIt) {
  nlohmann::json doc = {{"plain", nlohmann::json::binary({1, 2, 255})},
                        {"typed", nlohmann::json::binary({}, 7)}};
  const std::string text = write_json_text(doc, {0});
  EXPECT_EQ(text,
            R"({"plain":{"bytes":[1,2,255],"subtype":null},"typed":{"bytes":[],"subtype":7}})");
  EXPECT_EQ(text, doc.dump());

  nlohmann::json as_value;
  write_json_value(doc, as_value);
  EXPECT_EQ(as_value, nlohmann::json::parse(text));

  // Read from a value that holds binary data: the same object form.
  nlohmann::json holder = doc;
  EXPECT_EQ(read_json_value<nlohmann::json>(holder), nlohmann::json::parse(text));
  nlohmann::json bytes = nlohmann::json::binary({1, 2});
  try {
    read_json_value<std::vector<int>>(bytes);
    ADD_FAILURE() << "no error";
  } catch (const SerialError& e) {
    EXPECT_STREQ(e.what(), "invalid type: map, expected a sequence");
  }
}

}  // namespace
}  // namespace tessaly::serial
