// The strict reader of asset front matter: what reads, what fails and with
// which error.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "core/src/models/asset/asset_frontmatter.h"
#include "core/src/serial/errors.h"

namespace tessaly::models::asset {
namespace {

using namespace std::chrono;

AssetFrontmatter read(const std::string& yaml) {
  return asset_frontmatter_from_yaml(yaml);
}
AssetFrontmatter with(const std::string& entry) {
  return read("status: done\n" + entry);
}

std::string error_of(const std::string& yaml) {
  try {
    read(yaml);
  } catch (const serial::SerialError& e) {
    return e.what();
  }
  return "(no error)";
}

constexpr const char* kStatusValues = "expected one of `pending`, `processing`, `done`, `failed`";

TEST(AssetYamlRead, MalformedFrontMatterFailsWithExactErrors) {
  struct Case {
    std::string yaml;
    std::string error;
  };
  const std::string s = "status: done\n";
  const Case cases[] = {
      // the record as a whole
      {"", "EOF while parsing a value at line 1 column 1"},  // no document at all
      {"title: x\n", "missing field `status` at line 1 column 1"},
      {"Status: done\n", "missing field `status` at line 1 column 1"},
      {"- a\n", "invalid type: sequence, expected struct AssetFrontmatter at line 1 column 1"},
      {"word\n",
       "invalid type: string \"word\", expected struct AssetFrontmatter at line 1 column 1"},
      {"~\n", "invalid type: null, expected struct AssetFrontmatter at line 1 column 1"},
      {s + "status: done\n", "duplicate field `status` at line 2 column 1"},
      {s + "caption: a\ncaption: ~\n", "duplicate field `caption` at line 3 column 1"},
      {s + "title: ~\ntitle: x\n", "duplicate field `title` at line 3 column 1"},
      {s + "[a]: 1\n", "invalid type: sequence, expected field identifier at line 2 column 1"},
      // status has no null and matches exactly
      {"status:\n",
       "status: unknown variant ``, " + std::string(kStatusValues) + " at line 1 column 8"},
      {"status: ~\n",
       "status: unknown variant `~`, " + std::string(kStatusValues) + " at line 1 column 9"},
      {"status: Done\n",
       "status: unknown variant `Done`, " + std::string(kStatusValues) + " at line 1 column 9"},
      {"status: DONE\n",
       "status: unknown variant `DONE`, " + std::string(kStatusValues) + " at line 1 column 9"},
      {"status: 2\n",
       "status: unknown variant `2`, " + std::string(kStatusValues) + " at line 1 column 9"},
      // optional enums
      {s + "visual_status: Done\n",
       "visual_status: unknown variant `Done`, expected one of `pending`, `processing`, `done`, "
       "`failed`, `not_applicable` at line 2 column 16"},
      {s + "visual_status: ''\n",
       "visual_status: unknown variant ``, expected one of `pending`, `processing`, `done`, "
       "`failed`, `not_applicable` at line 2 column 16"},
      {s + "audio_status: notapplicable\n",
       "audio_status: unknown variant `notapplicable`, expected one of `pending`, `processing`, "
       "`done`, `failed`, `not_applicable`, `cancelled` at line 2 column 15"},
      {s + "voice_source: AppRecorded\n",
       "voice_source: unknown variant `AppRecorded`, expected one of `apple_voice_memos`, "
       "`app_recorded`, `media_folder`, `cli_imported`, `documents_folder` at line 2 column 15"},
      {s + "review_status: auto-reviewed\n",
       "review_status: unknown variant `auto-reviewed`, expected one of `unreviewed`, `reviewed`, "
       "`auto_reviewed`, `skipped` at line 2 column 16"},
      {s + "intent: 'null'\n",
       "intent: unknown variant `null`, expected one of `memory`, `task`, `reminder`, `reference`, "
       "`temporary`, `archive` at line 2 column 9"},
      {s + "intent: \"\"\n",
       "intent: unknown variant ``, expected one of `memory`, `task`, `reminder`, `reference`, "
       "`temporary`, `archive` at line 2 column 9"},
      {s + "triage_status: !nope\n",
       "triage_status: unknown variant `nope`, expected one of `pending`, `done`, `failed` at line "
       "2 column 16"},
      {s + "visual_status: !!null x\n",
       "visual_status: invalid value: string \"x\", expected null at line 2 column 16"},
      // texts, flags, numbers, instants, lists
      {s + "title: [a]\n", "title: invalid type: sequence, expected a string at line 2 column 8"},
      {s + "title: !!null x\n",
       "title: invalid value: string \"x\", expected null at line 2 column 8"},
      {s + "is_favorite: yes\n",
       "is_favorite: invalid type: string \"yes\", expected a boolean at line 2 column 14"},
      {s + "is_favorite: 'true'\n",
       "is_favorite: invalid type: string \"true\", expected a boolean at line 2 column 14"},
      {s + "duration_secs: '12'\n",
       "duration_secs: invalid type: string \"12\", expected f64 at line 2 column 16"},
      {s + "utc_offset: 7200.0\n",
       "utc_offset: invalid type: floating point `7200.0`, expected i64 at line 2 column 13"},
      {s + "caption_fetch_attempts: -1\n",
       "caption_fetch_attempts: invalid value: integer `-1`, expected u32 at line 2 column 25"},
      {s + "caption_fetch_attempts: 4294967296\n",
       "caption_fetch_attempts: invalid value: integer `4294967296`, expected u32 at line 2 column "
       "25"},
      {s + "source_type: 2147483648\n",
       "source_type: invalid value: integer `2147483648`, expected i32 at line 2 column 14"},
      {s + "source_type: '5'\n",
       "source_type: invalid type: string \"5\", expected i32 at line 2 column 14"},
      {s + "transcribed_at: 2025-03-01\n",
       "transcribed_at: invalid value: string \"2025-03-01\", expected an RFC 3339 date-time at "
       "line 2 column 17"},
      {s + "transcribed_at: 2025-03-01T10:20:30\n",
       "transcribed_at: invalid value: string \"2025-03-01T10:20:30\", expected an RFC 3339 "
       "date-time at line 2 column 17"},
      {s + "people: ann\n",
       "people: invalid type: string \"ann\", expected a sequence at line 2 column 9"},
      {s + "people: {a: b}\n", "people: invalid type: map, expected a sequence at line 2 column 9"},
      {s + "people: [[a]]\n",
       "people[0]: invalid type: sequence, expected a string at line 2 column 10"},
      // list items
      {s + "visible_life_assets:\n- ref_label: a\n  file_path: b\n  asset_type: c\n  date: d\n",
       "visible_life_assets[0]: missing field `title` at line 3 column 3"},
      {s + "visible_life_assets:\n- ref_label: a\n  asset_type: c\n  date: d\n",
       "visible_life_assets[0]: missing field `file_path` at line 3 column 3"},
      {s + "visible_life_assets:\n- date: a\n  date: b\n",
       "visible_life_assets[0]: duplicate field `date` at line 4 column 3"},
      {s + "visible_life_assets:\n-\n",
       "visible_life_assets[0]: missing field `ref_label` at line 3 column 2"},
      {s + "visible_life_assets:\n- a plain sentence\n",
       "visible_life_assets[0]: invalid type: string \"a plain sentence\", expected struct "
       "VisibleLifeAssetItem at line 3 column 3"},
      {s + "visible_life_assets:\n- [a]\n",
       "visible_life_assets[0]: invalid type: sequence, expected struct VisibleLifeAssetItem at "
       "line 3 column 3"},
      {s + "visible_life_assets:\n- {ref_label: a, file_path: b, asset_type: c, date: d, title: "
           "[x]}\n",
       "visible_life_assets[0].title: invalid type: sequence, expected a string at line 3 column "
       "63"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.yaml);
    EXPECT_EQ(error_of(c.yaml), c.error);
  }
}

TEST(AssetYamlRead, BrokenOrHostileYamlFailsCleanly) {
  std::string deep = "status: done\nx: ";
  for (int i = 0; i < 200; ++i) deep += "[";
  std::string bomb = "status: done\na: &a [x, x, x, x, x, x, x, x, x, x]\n";
  for (char c = 'b'; c <= 'k'; ++c) {
    std::string prev(1, static_cast<char>(c - 1));
    bomb += std::string(1, c) + ": &" + c + " [*" + prev + ", *" + prev + ", *" + prev + ", *" +
            prev + ", *" + prev + ", *" + prev + ", *" + prev + ", *" + prev + ", *" + prev +
            ", *" + prev + "]\n";
  }
  const std::string cases[] = {
      deep,
      bomb,
      "status: done\ntitle: \xFF\xFE\n",
      "status: done\n---\nstatus: done\n",
      "# only a comment\n",
      "status: [done\n",
      "status: done\ntitle: *nowhere\n",
  };
  for (const auto& yaml : cases) {
    SCOPED_TRACE(yaml.substr(0, 60));
    EXPECT_THROW(read(yaml), serial::SerialError);
  }
}

TEST(AssetYamlRead, ValuesReadByTheirFieldsRules) {
  EXPECT_EQ(read("status: pending\n"), AssetFrontmatter{});
  for (const char* form : {"done", "'done'", "\"done\"", "!done"}) {
    SCOPED_TRACE(form);
    EXPECT_EQ(read(std::string("status: ") + form + "\n").status, AssetStatus::Done);
  }
  // nulls leave optional fields absent; quotes never make a null
  for (const char* null : {"", "~", "null", "Null", "NULL", "!!null null", "!!null ~"}) {
    SCOPED_TRACE(null);
    auto r = with(std::string("title: ") + null + "\nintent: " + null + "\npeople: " + null +
                  "\nis_hidden: " + null + "\nlatitude: " + null + "\n");
    EXPECT_EQ(r, AssetFrontmatter{.status = AssetStatus::Done});
  }
  EXPECT_EQ(with("title: ''\n").title, "");
  EXPECT_EQ(with("title: 'null'\n").title, "null");
  EXPECT_EQ(with("title: \"~\"\n").title, "~");
  // any scalar is a text, as written
  EXPECT_EQ(with("title: 2024\n").title, "2024");
  EXPECT_EQ(with("title: 007\n").title, "007");
  EXPECT_EQ(with("title: 1.50\n").title, "1.50");
  EXPECT_EQ(with("title: true\n").title, "true");
  EXPECT_EQ(with("title: |\n  two\n  lines\n").title, "two\nlines\n");
  EXPECT_EQ(with("captured_at: 2024-05-01\n").captured_at, "2024-05-01");
  EXPECT_EQ(with("md_created_at: 2024-05-01T10:20:30Z\n").md_created_at, "2024-05-01T10:20:30Z");
  // flags
  EXPECT_EQ(with("is_favorite: TRUE\n").is_favorite, true);
  EXPECT_EQ(with("is_favorite: False\n").is_favorite, false);
  // numbers
  EXPECT_EQ(with("duration_secs: 12\n").duration_secs, 12.0);
  EXPECT_EQ(with("duration_secs: -1.5e3\n").duration_secs, -1500.0);
  EXPECT_TRUE(std::isnan(*with("duration_secs: .nan\n").duration_secs));
  EXPECT_EQ(with("latitude: -.Inf\n").latitude, -INFINITY);
  EXPECT_EQ(with("utc_offset: 7200\n").utc_offset, 7200);
  EXPECT_EQ(with("utc_offset: -9223372036854775808\n").utc_offset, INT64_MIN);
  EXPECT_EQ(with("utc_offset: 0x10\n").utc_offset, 16);
  EXPECT_EQ(with("caption_fetch_attempts: +0o17\n").caption_fetch_attempts, 15u);
  EXPECT_EQ(with("caption_fetch_attempts: 4294967295\n").caption_fetch_attempts, 4294967295u);
  EXPECT_EQ(with("source_type: -0b101\n").source_type, -5);
  // instants, held in UTC
  const auto eight_twenty = sys_days(2025y / 3 / 1) + 8h + 20min + 30s;
  EXPECT_EQ(with("transcribed_at: 2025-03-01T10:20:30+02:00\n").transcribed_at, eight_twenty);
  EXPECT_EQ(with("transcribed_at: 2025-03-01 10:20:30+02:00\n").transcribed_at, eight_twenty);
  EXPECT_EQ(with("transcribed_at: '2025-03-01t08:20:30utc'\n").transcribed_at, eight_twenty);
  EXPECT_EQ(with("triaged_at: 2025-03-01T08:20:30.5Z\n").triaged_at, eight_twenty + 500ms);
  // lists: present when empty; items are texts without the null rule
  EXPECT_EQ(with("people: []\n").people, std::vector<std::string>{});
  EXPECT_EQ(with("people: [~]\n").people, std::vector<std::string>{"~"});
  EXPECT_EQ(with("albums:\n- \n- ''\n- 12\n").albums, (std::vector<std::string>{"", "", "12"}));
  // enums by exact text, tags and aliases
  EXPECT_EQ(with("audio_status: not_applicable\n").audio_status, AudioStatus::NotApplicable);
  EXPECT_EQ(with("voice_source: app_recorded\n").voice_source, VoiceSource::AppRecorded);
  EXPECT_EQ(with("date_source: !!str manual\n").date_source, DateSource::Manual);
  EXPECT_EQ(with("triage_status: !done\n").triage_status, TriageStatus::Done);
  EXPECT_EQ(with("origin: &o media_folder\nvoice_source: *o\n").voice_source,
            VoiceSource::MediaFolder);
  EXPECT_EQ(with("visual_status: ~\n").visual_status, std::nullopt);
}

// A local tag names an enum value when the value itself is empty or a plain
// null word; anything else after the tag, and a collection, fail.
// Disabled until the YAML source takes a null word after a local tag and
// words these failures as below (it now says "expected unit variant").
TEST(AssetYamlRead, EnumValuesGivenByLocalTags) {
  const std::string s = "status: done\n";
  EXPECT_EQ(with("triage_status: !done ~\n").triage_status, TriageStatus::Done);
  EXPECT_EQ(with("triage_status: !done NULL\n").triage_status, TriageStatus::Done);
  struct Case {
    std::string yaml;
    std::string error;
  };
  const Case cases[] = {
      {s + "triage_status: !done done\n",
       "triage_status: invalid value: string \"done\", expected null at line 2 column 16"},
      {s + "triage_status: !done 'x'\n",
       "triage_status: invalid value: string \"x\", expected null at line 2 column 16"},
      {s + "sync_status: [synced]\n",
       "sync_status: invalid type: sequence, expected a YAML tag starting with '!' at line 2 "
       "column 14"},
      {s + "sync_status: {synced: ~}\n",
       "sync_status: invalid type: map, expected a YAML tag starting with '!' at line 2 column 14"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.yaml);
    EXPECT_EQ(error_of(c.yaml), c.error);
  }
}

TEST(AssetYamlRead, ListItemsReadInAnyKeyOrder) {
  auto r = with(
      "visible_life_assets:\n"
      "- title: 42\n  date: 2024-05-01\n  asset_type: photo\n  file_path: a.md\n  ref_label: x\n"
      "- {ref_label: ~, file_path: '', asset_type: true, date: d, title: t, note: kept}\n");
  ASSERT_TRUE(r.visible_life_assets);
  ASSERT_EQ(r.visible_life_assets->size(), 2u);
  const auto& a = (*r.visible_life_assets)[0];
  EXPECT_EQ(a, (VisibleLifeAssetItem{"x", "a.md", "photo", "2024-05-01", "42"}));
  const auto& b = (*r.visible_life_assets)[1];
  EXPECT_EQ(b.ref_label, "~");
  EXPECT_EQ(b.file_path, "");
  EXPECT_EQ(b.asset_type, "true");
  ASSERT_EQ(b.extra.size(), 1u);
  EXPECT_EQ(b.extra[0].first, "note");
}

TEST(AssetYamlRead, UnknownKeysAreKeptNotMerged) {
  auto r = read(
      "base: &b {title: merged}\n"
      "relevant_to_skills: [a, {deep: [1, 2]}]\n"
      "status: done\n"
      "<<: *b\n"
      "relevant_to_skills: again\n"
      "Status: Done\n");
  EXPECT_EQ(r.status, AssetStatus::Done);
  EXPECT_FALSE(r.title);  // the merge key merges nothing
  std::vector<std::string> keys;
  for (const auto& [k, v] : r.extra) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"base", "relevant_to_skills", "<<",
                                            "relevant_to_skills", "Status"}));
}

TEST(AssetYamlRead, KeyOrderDoesNotMatter) {
  EXPECT_EQ(read("title: t\nstatus: failed\ncaption: c\n"),
            read("caption: c\nstatus: failed\ntitle: t\n"));
}

}  // namespace
}  // namespace tessaly::models::asset
