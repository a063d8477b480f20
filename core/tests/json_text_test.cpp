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
      {"{\"a\": [\"ok \xFF\"]}", "invalid UTF-8 (byte 0xFF) in a string at line 1 column 12"},
      {"{\"k\xC3\": []}", "invalid UTF-8 (byte 0xC3) in a key at line 1 column 4"},
      // overlong "/", an encoded surrogate, past U+10FFFF, a lone continuation byte
      {"{\"a\": [\"\xC0\xAF\"]}", "invalid UTF-8 (byte 0xC0) in a string at line 1 column 9"},
      {"{\"a\": [\"\xED\xA0\x80\"]}", "invalid UTF-8 (byte 0xED) in a string at line 1 column 9"},
      {"{\"a\": [\"\xF4\x90\x80\x80\"]}",
       "invalid UTF-8 (byte 0xF4) in a string at line 1 column 9"},
      {"{\n  \"a\": [\"\xC3\xA9\x80\"]}",
       "invalid UTF-8 (byte 0x80) in a string at line 2 column 12"},
      // cut short by the closing quote, and by the end of the text
      {"{\"a\": [\"\xE2\x82\"]}", "invalid UTF-8 (byte 0xE2) in a string at line 1 column 9"},
      {"{\"a\": [\"\xF0\x9F", "invalid UTF-8 (byte 0xF0) in a string at line 1 column 9"},
      // skipped values are checked too
      {"{\"a\": [], \"b\": {\"c\": \"\xFE\"}}",
       "invalid UTF-8 (byte 0xFE) in a string at line 1 column 23"},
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

}  // namespace
}  // namespace tessaly::serial
