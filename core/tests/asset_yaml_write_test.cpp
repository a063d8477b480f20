// Writing the asset record as front matter: declaration order, no line for an
// absent field, and value forms that read back as the same record.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>

#include "core/src/models/asset/asset_frontmatter.h"
#include "core/src/serial/yaml.h"

namespace tessaly::models::asset {
namespace {

using namespace std::chrono;

AssetFrontmatter done() {
  AssetFrontmatter r;
  r.status = AssetStatus::Done;
  return r;
}

TEST(AssetYamlWrite, ValueFormsAreExact) {
  struct Case {
    std::function<void(AssetFrontmatter&)> set;
    std::string yaml;  // after "status: done\n"
  };
  const Case cases[] = {
      {[](auto&) {}, ""},
      {[](auto& r) { r.caption = ""; }, "caption: ''\n"},
      {[](auto& r) { r.is_hidden = false; }, "is_hidden: false\n"},
      {[](auto& r) { r.caption_fetch_attempts = 0; }, "caption_fetch_attempts: 0\n"},
      {[](auto& r) { r.people = std::vector<std::string>{}; }, "people: []\n"},
      {[](auto& r) { r.title = "true"; }, "title: 'true'\n"},
      {[](auto& r) { r.title = "123"; }, "title: '123'\n"},
      {[](auto& r) { r.title = "0123"; }, "title: '0123'\n"},
      {[](auto& r) { r.title = "-0x1F"; }, "title: '-0x1F'\n"},
      {[](auto& r) { r.title = "1e3"; }, "title: '1e3'\n"},
      {[](auto& r) { r.title = "-.INF"; }, "title: '-.INF'\n"},
      {[](auto& r) { r.title = "null"; }, "title: 'null'\n"},
      {[](auto& r) { r.title = "~"; }, "title: '~'\n"},
      {[](auto& r) { r.title = "yes"; }, "title: yes\n"},
      {[](auto& r) { r.title = "off"; }, "title: off\n"},
      {[](auto& r) { r.title = "it's"; }, "title: it's\n"},
      {[](auto& r) { r.title = " lead"; }, "title: ' lead'\n"},
      {[](auto& r) { r.title = "- item"; }, "title: '- item'\n"},
      {[](auto& r) { r.title = "a: b"; }, "title: 'a: b'\n"},
      {[](auto& r) { r.title = "a:b"; }, "title: a:b\n"},
      {[](auto& r) { r.title = "a #b"; }, "title: 'a #b'\n"},
      {[](auto& r) { r.title = "#b"; }, "title: '#b'\n"},
      {[](auto& r) { r.title = "---x"; }, "title: '---x'\n"},
      {[](auto& r) { r.title = "'q'"; }, "title: '''q'''\n"},
      {[](auto& r) { r.title = "tab\there"; }, "title: tab\there\n"},
      {[](auto& r) { r.title = "bell\x07"; }, "title: \"bell\\a\"\n"},
      {[](auto& r) { r.title = "Ännu — 日本"; }, "title: Ännu — 日本\n"},
      {[](auto& r) { r.transcription = "one\ntwo"; }, "transcription: |-\n  one\n  two\n"},
      {[](auto& r) { r.transcription = "one\ntwo\n"; }, "transcription: |\n  one\n  two\n"},
      {[](auto& r) { r.transcription = "one\n\n"; }, "transcription: |+\n  one\n\n"},
      {[](auto& r) { r.transcription = "one \ntwo"; }, "transcription: \"one \\ntwo\"\n"},
      {[](auto& r) { r.duration_secs = 2; }, "duration_secs: 2.0\n"},
      {[](auto& r) { r.duration_secs = 0.1; }, "duration_secs: 0.1\n"},
      {[](auto& r) { r.duration_secs = 0.0000001; }, "duration_secs: 1e-7\n"},
      {[](auto& r) { r.duration_secs = 0.00000015; }, "duration_secs: 1.5e-7\n"},
      {[](auto& r) { r.duration_secs = 1e16; }, "duration_secs: 1e16\n"},
      {[](auto& r) { r.duration_secs = -0.0; }, "duration_secs: -0.0\n"},
      {[](auto& r) { r.latitude = NAN; }, "latitude: .nan\n"},
      {[](auto& r) { r.longitude = -INFINITY; }, "longitude: -.inf\n"},
      {[](auto& r) { r.utc_offset = -3600; }, "utc_offset: -3600\n"},
      {[](auto& r) { r.transcribed_at = sys_days(2024y / 5 / 1) + 10h + 250ms; },
       "transcribed_at: 2024-05-01T10:00:00.250Z\n"},
      {[](auto& r) { r.transcribed_at = sys_days(2024y / 5 / 1) + 10h; },
       "transcribed_at: 2024-05-01T10:00:00Z\n"},
      {[](auto& r) { r.captured_at = "2024-05-01T10:00:00+02:00"; },
       "captured_at: 2024-05-01T10:00:00+02:00\n"},
      {[](auto& r) { r.audio_status = AudioStatus::NotApplicable; },
       "audio_status: not_applicable\n"},
      {[](auto& r) {
         r.albums = std::vector<std::string>{"~", "", "Trip"};
       },
       "albums:\n- '~'\n- ''\n- Trip\n"},
      {[](auto& r) {
         r.visible_life_assets =
             std::vector<VisibleLifeAssetItem>{{"a", "Notes/a.md", "photo", "2024-05-01", "12"}};
       },
       "visible_life_assets:\n- ref_label: a\n  file_path: Notes/a.md\n  asset_type: photo\n"
       "  date: 2024-05-01\n  title: '12'\n"},
      {[](auto& r) { r.visible_life_assets = std::vector<VisibleLifeAssetItem>{}; },
       "visible_life_assets: []\n"},
      // declaration order, whatever order the fields were set in
      {[](auto& r) {
         r.transcription_elapsed_secs = 1.5;
         r.visual_status = VisualStatus::Pending;
         r.lock = "h:1:2";
       },
       "visual_status: pending\nlock: h:1:2\ntranscription_elapsed_secs: 1.5\n"},
  };
  for (const auto& c : cases) {
    AssetFrontmatter r = done();
    c.set(r);
    const std::string yaml = asset_frontmatter_to_yaml(r);
    SCOPED_TRACE(yaml);
    EXPECT_EQ(yaml, "status: done\n" + c.yaml);
    AssetFrontmatter back = asset_frontmatter_from_yaml(yaml);
    EXPECT_EQ(asset_frontmatter_to_yaml(back), yaml);
    if (r.latitude && std::isnan(*r.latitude)) {
      EXPECT_TRUE(back.latitude && std::isnan(*back.latitude));
      back.latitude = r.latitude = 0.0;
    }
    EXPECT_EQ(back, r);
  }
}

TEST(AssetYamlWrite, UnknownKeysFollowTheFields) {
  const std::string yaml =
      "tags:\n- trip\n- '2024'\nstatus: done\nrelevant_to_skills: {a: 1, b: [x, 1.50]}\n"
      "caption: c\nvisible_life_assets:\n- note: kept\n  ref_label: a\n  file_path: b\n"
      "  asset_type: c\n  date: d\n  title: e\n";
  AssetFrontmatter r = asset_frontmatter_from_yaml(yaml);
  // The top-level ones in their own lines, as long as they are unchanged.
  EXPECT_EQ(asset_frontmatter_to_yaml(r),
            "status: done\ncaption: c\nvisible_life_assets:\n- ref_label: a\n  file_path: b\n"
            "  asset_type: c\n  date: d\n  title: e\n  note: kept\n"
            "tags:\n- trip\n- '2024'\nrelevant_to_skills: {a: 1, b: [x, 1.50]}\n");
  EXPECT_EQ(asset_frontmatter_from_yaml(asset_frontmatter_to_yaml(r)), r);
  r.extra[1].second.entries().emplace_back("c", serial::YamlValue::plain("3"));
  const std::string out = asset_frontmatter_to_yaml(r);
  EXPECT_EQ(
      out.substr(out.find("tags:")),
      "tags:\n- trip\n- '2024'\nrelevant_to_skills:\n  a: 1\n  b:\n  - x\n  - 1.50\n  c: 3\n");
}

// Instants a person typed by hand, far outside the system clock's years or
// finer than it, read and write back as the same instant.
TEST(AssetYamlWrite, HandWrittenInstantsOfAnyYearRoundTrip) {
  const std::string yaml =
      "status: done\n"
      "transcribed_at: 0001-01-01T00:00:00Z\n"
      "captioned_at: 9999-12-31T23:59:59.9999999999+00:00\n"
      "reviewed_at: 1066-10-14T09:00:00.5-01:00\n";
  const AssetFrontmatter r = asset_frontmatter_from_yaml(yaml);
  EXPECT_EQ(asset_frontmatter_to_yaml(r),
            "status: done\n"
            "transcribed_at: 0001-01-01T00:00:00Z\n"
            "captioned_at: 9999-12-31T23:59:59.999999999Z\n"
            "reviewed_at: 1066-10-14T10:00:00.500Z\n");
  EXPECT_EQ(asset_frontmatter_from_yaml(asset_frontmatter_to_yaml(r)), r);
}

// Every value of every enum written and read back gives the same value.
template <class E>
void each_value_round_trips(std::optional<E> AssetFrontmatter::*field) {
  for (const auto& e : serial::enum_table<E>().entries) {
    AssetFrontmatter r = done();
    r.*field = e.value;
    const std::string yaml = asset_frontmatter_to_yaml(r);
    EXPECT_NE(yaml.find(": " + std::string(e.text) + "\n"), std::string::npos) << yaml;
    EXPECT_EQ(asset_frontmatter_from_yaml(yaml), r) << yaml;
  }
}

TEST(AssetYamlWrite, EveryEnumValueRoundTrips) {
  for (const auto& e : serial::enum_table<AssetStatus>().entries) {
    AssetFrontmatter r;
    r.status = e.value;
    EXPECT_EQ(asset_frontmatter_to_yaml(r), "status: " + std::string(e.text) + "\n");
    EXPECT_EQ(asset_frontmatter_from_yaml(asset_frontmatter_to_yaml(r)), r);
  }
  each_value_round_trips(&AssetFrontmatter::visual_status);
  each_value_round_trips(&AssetFrontmatter::audio_status);
  each_value_round_trips(&AssetFrontmatter::review_status);
  each_value_round_trips(&AssetFrontmatter::detected_origin);
  each_value_round_trips(&AssetFrontmatter::intent);
  each_value_round_trips(&AssetFrontmatter::voice_source);
  each_value_round_trips(&AssetFrontmatter::date_source);
  each_value_round_trips(&AssetFrontmatter::sync_status);
  each_value_round_trips(&AssetFrontmatter::triage_status);
}

}  // namespace
}  // namespace tessaly::models::asset
