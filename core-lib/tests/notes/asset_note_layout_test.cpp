// The asset note layout: finding the block, reading it, rendering a note and
// rewriting one in place.
#include <gtest/gtest.h>

#include "core-lib/src/notes/asset_note.h"
#include "platform/src/fault_injection.h"
#include "random_text.h"
#include "tests/support/test_support.h"

namespace tessaly::notes {
namespace {

using models::asset::AssetFrontmatter;
using models::asset::AssetStatus;
using testing::read_file;
using testing::write_file;

AssetFrontmatter done() {
  AssetFrontmatter r;
  r.status = AssetStatus::Done;
  return r;
}

// The error chain of `f`, or "(no error)".
template <class F>
std::string error_of(F&& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.chain();
  }
  return "(no error)";
}

TEST(AssetNoteLayout, FindsTheBlockOrSaysThereIsNone) {
  struct Case {
    std::string text;
    std::string parse_error;    // "" when the record reads
    std::string extract_error;  // "" when the body splits off
  };
  const std::string none = "No frontmatter found in markdown";
  const Case cases[] = {
      {"---\nstatus: done\n---\nbody\n", "", ""},
      {"\xEF\xBB\xBF---\nstatus: done\n---\nbody\n", "", ""},
      {"---\r\nstatus: done\r\n---\r\nbody\r\n", "", ""},
      {"---  \t\nstatus: done\n--- \n", "", ""},
      {"---\nstatus: done\n---", "", none},  // closing line without a line break
      {"---\nstatus: done\n----\nbody\n", "", none},
      {"\n---\nstatus: done\n---\n", none, none},
      {"----\nstatus: done\n---\n", none, none},
      {"---\n---\nbody\n", none, none},
      {"---\n\n---\nbody\n",
       "Failed to parse YAML frontmatter: EOF while parsing a value at line 2 column 1", ""},
      {"---\ntitle: x\n---\n",
       "Failed to parse YAML frontmatter: missing field `status` at line 1 column 1", ""},
      {"no block at all\n", none, none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(error_of([&] { parse_asset_frontmatter(c.text); }),
              c.parse_error.empty() ? "(no error)" : c.parse_error);
    EXPECT_EQ(error_of([&] { extract_frontmatter(c.text); }),
              c.extract_error.empty() ? "(no error)" : c.extract_error);
  }
}

TEST(AssetNoteLayout, ByteOrderMarkAndCrLf) {
  const std::string plain = "---\nstatus: done\ntitle: t\n---\n\nbody\n";
  EXPECT_EQ(parse_asset_frontmatter("\xEF\xBB\xBF" + plain), parse_asset_frontmatter(plain));

  const std::string crlf = "---\r\nstatus: done\r\ntitle: t\r\n---\r\n\r\nline 1\r\nline 2\r\n";
  EXPECT_EQ(parse_asset_frontmatter(crlf).title, "t");
  auto parts = extract_frontmatter(crlf);
  EXPECT_EQ(parts.yaml, "status: done\r\ntitle: t");
  EXPECT_EQ(parts.body, "\r\nline 1\r\nline 2\r\n");
  EXPECT_EQ(replace_note_frontmatter(crlf, done()), "---\nstatus: done\n---\n\nline 1\r\nline 2\n");
}

TEST(AssetNoteLayout, RenderingTrimsTheBodyAndIsStable) {
  EXPECT_EQ(render_frontmatter_note(done(), "\n  body text \t\n\n"),
            "---\nstatus: done\n---\n\nbody text\n");
  EXPECT_EQ(render_frontmatter_note(done(), "  \n \n\xC2\xA0\xE3\x80\x80"),
            "---\nstatus: done\n---\n");
  const std::string once = render_frontmatter_note(done(), "# Title\n\ntext\n\n\n");
  EXPECT_EQ(render_frontmatter_note(done(), extract_frontmatter(once).body), once);
}

TEST(AssetNoteLayout, ReplaceKeepsUnknownKeysAndTrimsTheBody) {
  const std::string note =
      "---\ntags: [a, b]\nstatus: pending\nrelevant_to_skills: x\n---\n\nbody\n\n\n";
  AssetFrontmatter r = parse_asset_frontmatter(note);
  r.status = AssetStatus::Done;
  EXPECT_EQ(replace_note_frontmatter(note, r),
            "---\ntags: [a, b]\nstatus: done\nrelevant_to_skills: x\n---\n\nbody\n");
  // a record made afresh still keeps what the note holds beside it
  EXPECT_EQ(replace_note_frontmatter(note, done()),
            "---\ntags: [a, b]\nstatus: done\nrelevant_to_skills: x\n---\n\nbody\n");
  EXPECT_EQ(error_of([&] { replace_note_frontmatter("---\n---\n", done()); }),
            "No frontmatter found in markdown");
}

// A closing line that only starts with three dashes closes the block the
// record is read from; the rewrite replaces that block and keeps every byte
// after it, including "---" lines further down the body.
TEST(AssetNoteLayout, ReplaceKeepsTheBodyWhateverLineClosesTheBlock) {
  for (const std::string closing : {"-----", "--- end of record", "---"}) {
    SCOPED_TRACE(closing);
    const std::string body = "\n\nfirst part\n---\nsecond part\n---\nthird\n";
    const std::string note = "---\nstatus: pending\n" + closing + body;
    AssetFrontmatter r = parse_asset_frontmatter(note);
    r.status = AssetStatus::Done;
    const std::string out = replace_note_frontmatter(note, r);
    EXPECT_EQ(parse_asset_frontmatter(out).status, AssetStatus::Done);
    EXPECT_NE(out.find("first part\n---\nsecond part\n---\nthird\n"), std::string::npos) << out;
  }
}

TEST(AssetNoteLayout, TextsEndingInLineBreaksSurviveReadAndRewrite) {
  // The last value of the block: the split drops the line break before the
  // closing line, which a block kept with "|+" needs.
  std::vector<std::string> texts = {"a\n",       "a\n\n",     "a\n\n\n", "\n\nb\n\n",
                                    " lead\n\n", "\ttab\n\n", "x"};
  testing::RandomText random(7);
  for (int i = 0; i < 600; ++i) texts.push_back(random.next());
  for (const auto& t : texts) {
    SCOPED_TRACE(t);
    AssetFrontmatter last_field = done();
    last_field.transcription = t;
    AssetFrontmatter last_extra = done();
    last_extra.caption = t;
    last_extra.extra.emplace_back("mine", serial::YamlValue::text(t));
    for (const auto& r : {last_field, last_extra}) {
      const std::string note = render_frontmatter_note(r, "body");
      AssetFrontmatter back = parse_asset_frontmatter(note);
      EXPECT_EQ(back.transcription, r.transcription) << note;
      EXPECT_EQ(back.caption, r.caption) << note;
      if (!r.extra.empty()) {
        ASSERT_EQ(back.extra.size(), 1u);
        EXPECT_EQ(back.extra[0].second.as_string(), t) << note;
        EXPECT_EQ(read_frontmatter_value(note).mapping.find("mine")->as_string(), t);
      }
      // A rewrite from what was read gives the same note, again and again.
      EXPECT_EQ(replace_note_frontmatter(note, back), note);
    }
    if (HasFailure()) break;
  }
}

TEST(AssetNoteLayout, ARewriteInPlaceKeepsTheLastValuesLineBreaks) {
  testing::TempDir dir;
  const auto path = dir / "memo.md";
  AssetFrontmatter r = done();
  r.transcription = "said\n\n\n";
  testing::write_file(path, render_frontmatter_note(r, "body"));
  const std::string first = testing::read_file(path);
  for (int i = 0; i < 3; ++i) {
    AssetFrontmatter back = parse_asset_frontmatter(testing::read_file(path));
    EXPECT_EQ(back.transcription, "said\n\n\n");
    rewrite_frontmatter_in_place(path, back);
    EXPECT_EQ(testing::read_file(path), first);
  }
}

// A record of another kind of note, written by its own table.
struct Rollup {
  std::string period;
  int count = 0;
};
const serial::Schema<Rollup>& serial_schema(const Rollup*) {
  static const serial::Schema<Rollup> s("Rollup", [](auto& s) {
    s.field("period", &Rollup::period);
    s.field("count", &Rollup::count);
  });
  return s;
}

TEST(AssetNoteLayout, OtherRecordsReplaceTheirBlockToo) {
  EXPECT_EQ(replace_note_frontmatter("---\nold: x\n---\n\nbody\n\n", Rollup{"2024-05", 3}),
            "---\nperiod: 2024-05\ncount: 3\n---\n\nbody\n");
}

class InPlace : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  std::filesystem::path note_ = dir_ / "2024-05-01 photo.md";
  std::vector<std::string> files() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(InPlace, KeepsTheBodyByteForByte) {
  write_file(note_,
             "\xEF\xBB\xBF---\nstatus: pending\ncaption: a --- b\n---  \n\nbody\n---\nmore\n\n\n");
  AssetFrontmatter r = done();
  r.caption = "c";
  rewrite_frontmatter_in_place(note_, r);
  EXPECT_EQ(read_file(note_), "---\nstatus: done\ncaption: c\n---  \n\nbody\n---\nmore\n\n\n");
}

// A person's block: their own keys in flow lists, both quotes, an anchor and
// its alias, comments, odd indentation, a block scalar, keys that read as
// numbers, booleans and null, between and around the record's own fields.
const std::string kPersonsNote =
    "---\n"
    "# the person's notes on this photo\n"
    "tags: [trip, 'summer 2024', \"x, y\"]\n"
    "status: pending\n"
    "caption: old caption\n"
    "base: &who\n"
    "    name: 'Ann'   # odd indentation\n"
    "    since: 2019\n"
    "friend: *who\n"
    "\n"
    "2023: a numeric key\n"
    "true: yes\n"
    "null: ~\n"
    "1.5: \"one and a half\"\n"
    "letter: |\n"
    "   Dear Ann,\n"
    "     indented more\n"
    "\n"
    "   bye\n"
    "  # about the letter\n"
    "people:\n"
    "- ann\n"
    "quote: 'it''s'   # a comment\n"
    "list:\n"
    "   - one\n"
    "   - two: 2\n"
    "# the end\n"
    "---\n"
    "\n"
    "Body text\n";

std::string replaced(std::string text, std::string_view from, std::string_view to) {
  auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST_F(InPlace, ARewriteChangesOnlyTheRecordsLines) {
  write_file(note_, kPersonsNote);
  AssetFrontmatter r = parse_asset_frontmatter(kPersonsNote);
  ASSERT_EQ(r.extra.size(), 10u);
  r.caption = "new caption";
  const std::string expected =
      replaced(kPersonsNote, "caption: old caption\n", "caption: new caption\n");
  rewrite_frontmatter_in_place(note_, r);
  EXPECT_EQ(read_file(note_), expected);
  EXPECT_EQ(replace_note_frontmatter(kPersonsNote, r), expected);
  // Again: nothing moves.
  rewrite_frontmatter_in_place(note_, parse_asset_frontmatter(read_file(note_)));
  EXPECT_EQ(read_file(note_), expected);

  // A field set anew follows the field before it; a field cleared leaves.
  r.title = "T";
  r.people.reset();
  rewrite_frontmatter_in_place(note_, r);
  EXPECT_EQ(read_file(note_), replaced(replaced(expected, "caption: new caption\n",
                                                "caption: new caption\ntitle: T\n"),
                                       "people:\n- ann\n", ""));
}

TEST_F(InPlace, KeysAddedSinceTheReadSurvive) {
  write_file(note_, "---\nstatus: pending\ntags: [old]\n---\nbody\n");
  AssetFrontmatter r = parse_asset_frontmatter(read_file(note_));
  // the person edits the note while a worker holds the record
  write_file(note_, "---\nstatus: pending\ntags: [new]\nmood: happy\n---\nbody\n");
  r.status = AssetStatus::Done;
  rewrite_frontmatter_in_place(note_, r);
  EXPECT_EQ(read_file(note_), "---\nstatus: done\ntags: [new]\nmood: happy\n---\nbody\n");
}

TEST_F(InPlace, ABrokenBlockKeepsTheRecordsOwnExtraKeys) {
  AssetFrontmatter r = parse_asset_frontmatter("---\nstatus: pending\ntags: [a]\n---\n");
  write_file(note_, "---\nstatus: [broken\n---\nbody\n");
  rewrite_frontmatter_in_place(note_, r);
  EXPECT_EQ(read_file(note_), "---\nstatus: pending\ntags: [a]\n---\nbody\n");
}

TEST_F(InPlace, WritesNothingWithoutABlock) {
  write_file(note_, "no block\n");
  EXPECT_EQ(error_of([&] { rewrite_frontmatter_in_place(note_, done()); }),
            "Invalid markdown format");
  EXPECT_EQ(read_file(note_), "no block\n");
  EXPECT_NE(error_of([&] {
              rewrite_frontmatter_in_place(dir_ / "absent.md", done());
            }).find("Failed to read"),
            std::string::npos);
}

TEST_F(InPlace, UsesAUniqueTemporaryAndLeavesNoneBehind) {
  write_file(note_, "---\nstatus: pending\n---\nbody\n");
  write_file(dir_ / "2024-05-01 photo.tmp", "the person's own file");
  rewrite_frontmatter_in_place(note_, done());
  EXPECT_EQ(read_file(dir_ / "2024-05-01 photo.tmp"), "the person's own file");

  platform::faults::ClearOnExit clear;
  platform::faults::fail_next("rename", EIO);
  EXPECT_NE(error_of([&] { rewrite_frontmatter_in_place(note_, AssetFrontmatter{}); }),
            "(no error)");
  EXPECT_EQ(read_file(note_), "---\nstatus: done\n---\nbody\n");
  EXPECT_EQ(files(), (std::vector<std::string>{"2024-05-01 photo.md", "2024-05-01 photo.tmp"}));
}

TEST(FrontmatterValue, ReadsAnyBlockAsAMapping) {
  auto v = read_frontmatter_value(
      "---\nb: 1\na: ' two '\nc: '   '\nd: [x]\ne: ~\nf: \"7\"\n---\nbody\n");
  ASSERT_EQ(v.mapping.entries().size(), 6u);
  EXPECT_EQ(v.mapping.entries()[0].first, "b");  // file order
  EXPECT_EQ(v.body, "body\n");
  EXPECT_EQ(frontmatter_string_field(v.mapping, "a"), "two");
  EXPECT_EQ(frontmatter_string_field(v.mapping, "b"), std::nullopt);  // a number
  EXPECT_EQ(frontmatter_string_field(v.mapping, "c"), std::nullopt);
  EXPECT_EQ(frontmatter_string_field(v.mapping, "d"), std::nullopt);
  EXPECT_EQ(frontmatter_string_field(v.mapping, "e"), std::nullopt);
  EXPECT_EQ(frontmatter_string_field(v.mapping, "f"), "7");
  EXPECT_EQ(frontmatter_string_field(v.mapping, "zz"), std::nullopt);

  for (const std::string text : {"---\n---\nwhole\n", "plain text\n"}) {
    auto none = read_frontmatter_value(text);
    EXPECT_TRUE(none.mapping.entries().empty());
    EXPECT_EQ(none.body, text);
  }
  for (const std::string text :
       {"---\n\n---\nbody\n", "---\n- a list\n---\nbody\n", "---\n[broken\n---\nbody\n"}) {
    auto empty = read_frontmatter_value(text);
    EXPECT_TRUE(empty.mapping.is_mapping());
    EXPECT_TRUE(empty.mapping.entries().empty());
    EXPECT_EQ(empty.body, "body\n");
  }
}

}  // namespace
}  // namespace tessaly::notes
