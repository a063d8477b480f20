// The "Progress Through Time" export text: exact layout, key order, which
// keys an absent value leaves out, value forms, and the errors of texts JSON
// cannot carry.
#include "core/src/models/timeline/timeline_export.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/src/serial/serial.h"
#include "core/src/serial/yaml.h"

namespace tessaly::models::timeline {
namespace {

std::string exported(const TimelineData& d) {
  std::string out;
  write_timeline_export(d, out);
  return out;
}

// The keys of the first item, in the order written.
std::vector<std::string> item_keys(const TimelineItem& item) {
  TimelineData d;
  d.items.push_back(item);
  auto doc = nlohmann::ordered_json::parse(exported(d));
  std::vector<std::string> keys;
  for (const auto& [k, v] : doc["items"][0].items()) keys.push_back(k);
  return keys;
}

TimelineItem every_field_set() {
  TimelineItem i;
  i.id = "asset:photos/2024/a.md";
  i.type = "photo";
  i.date = "2024-03-05";
  i.timestamp = 1709640000;
  i.title = "Harbour";
  i.description = "d";
  i.transcription = "t";
  i.file_path = "photos/2024/a.md";
  i.processed = true;
  i.status = "done";
  i.photo_uuid = "U-1";
  i.caption = "boats";
  i.caption_error = "ce";
  i.transcription_error = "te";
  i.media_type = "photo";
  i.visual_status = "done";
  i.audio_status = "not_applicable";
  i.review_status = "reviewed";
  i.reviewed_at = "2024-03-06T10:00:00Z";
  i.detected_origin = "camera";
  i.original_filename = "IMG_1.HEIC";
  i.intent = "keep";
  i.intent_notes = "n";
  i.life_domains = std::vector<std::string>{"family"};
  i.is_favorite = true;
  i.is_hidden = false;
  i.identity_id = "me";
  i.identity_name = "Me";
  i.is_from_current_identity = true;
  i.is_accessible = true;
  i.source_file = "IMG_1.HEIC";
  i.voice_source = "app_recorded";
  i.source_file_xxhash = "abc123";
  i.transcript_only = false;
  i.why_captured = "w";
  i.transcription_language = "sv";
  i.language_override = "en";
  i.transcription_elapsed_secs = 12.5;
  i.people = std::vector<std::string>{"Ann", "Bo"};
  i.location_name = "Quay";
  i.locality = "Visby";
  i.albums = std::vector<std::string>{};
  return i;
}

TEST(TimelineExport, EmptyVaultIsExactText) {
  EXPECT_EQ(exported({}),
            "{\n"
            "  \"items\": [],\n"
            "  \"stats\": {\n"
            "    \"photos_total\": 0,\n"
            "    \"photos_processed\": 0,\n"
            "    \"photos_failed\": 0,\n"
            "    \"voice_memos_total\": 0,\n"
            "    \"voice_memos_processed\": 0,\n"
            "    \"voice_memos_failed\": 0,\n"
            "    \"videos_total\": 0,\n"
            "    \"videos_processed\": 0,\n"
            "    \"videos_failed\": 0,\n"
            "    \"time_sessions_total\": 0,\n"
            "    \"breadcrumbs_total\": 0,\n"
            "    \"year_bands\": [],\n"
            "    \"app_recorded_total\": 0,\n"
            "    \"app_recorded_pending\": 0,\n"
            "    \"app_recorded_failed\": 0,\n"
            "    \"media_folder_total\": 0,\n"
            "    \"media_folder_pending\": 0,\n"
            "    \"media_folder_failed\": 0,\n"
            "    \"apple_voice_memos_total\": 0,\n"
            "    \"apple_voice_memos_pending\": 0,\n"
            "    \"apple_voice_memos_failed\": 0,\n"
            "    \"videos_pending\": 0,\n"
            "    \"unreviewed_count\": 0,\n"
            "    \"reviewed_count\": 0,\n"
            "    \"skipped_count\": 0\n"
            "  },\n"
            "  \"total_count\": 0\n"
            "}");
}

// Every nesting level at once: items at four spaces, their members at six,
// year bands at six, week entries at ten and their members at twelve.
TEST(TimelineExport, NestedLayoutIsExactText) {
  TimelineData d;
  TimelineItem item;
  item.id = "s1";
  item.type = "time_session";
  item.date = "1969-12-31";
  item.timestamp = -1;
  item.title = "Night";
  item.status = "done";
  item.is_accessible = true;
  d.items.push_back(item);
  YearBand band;
  band.year = 2024;
  band.total_assets = 18446744073709551615u;
  band.earliest_date = "2024-01-01";
  band.latest_date = "2024-12-31";
  band.weeks = {{.total = 3, .photos = 2, .processed = 1}, {}};
  band.currently_processing_month = "2024-03";
  d.stats.year_bands = {band, YearBand{.year = -5}};
  d.stats.skipped_count = 7;
  d.total_count = 1;

  std::string text = exported(d);
  const std::string item_text =
      "  \"items\": [\n"
      "    {\n"
      "      \"id\": \"s1\",\n"
      "      \"type\": \"time_session\",\n"
      "      \"date\": \"1969-12-31\",\n"
      "      \"timestamp\": -1,\n"
      "      \"title\": \"Night\",\n"
      "      \"description\": null,\n"
      "      \"transcription\": null,\n"
      "      \"file_path\": null,\n"
      "      \"processed\": false,\n"
      "      \"status\": \"done\",\n"
      "      \"photo_uuid\": null,\n"
      "      \"caption\": null,\n"
      "      \"caption_error\": null,\n"
      "      \"transcription_error\": null,\n"
      "      \"media_type\": null,\n"
      "      \"visual_status\": null,\n"
      "      \"audio_status\": null,\n"
      "      \"is_from_current_identity\": false,\n"
      "      \"is_accessible\": true\n"
      "    }\n"
      "  ],\n";
  const std::string bands_text =
      "    \"year_bands\": [\n"
      "      {\n"
      "        \"year\": 2024,\n"
      "        \"total_assets\": 18446744073709551615,\n"
      "        \"processed_assets\": 0,\n"
      "        \"total_photos\": 0,\n"
      "        \"total_videos\": 0,\n"
      "        \"total_voice_memos\": 0,\n"
      "        \"total_time_sessions\": 0,\n"
      "        \"earliest_date\": \"2024-01-01\",\n"
      "        \"latest_date\": \"2024-12-31\",\n"
      "        \"weeks\": [\n"
      "          {\n"
      "            \"total\": 3,\n"
      "            \"photos\": 2,\n"
      "            \"videos\": 0,\n"
      "            \"voice_memos\": 0,\n"
      "            \"time_sessions\": 0,\n"
      "            \"processed\": 1\n"
      "          },\n"
      "          {\n"
      "            \"total\": 0,\n"
      "            \"photos\": 0,\n"
      "            \"videos\": 0,\n"
      "            \"voice_memos\": 0,\n"
      "            \"time_sessions\": 0,\n"
      "            \"processed\": 0\n"
      "          }\n"
      "        ],\n"
      "        \"currently_processing_month\": \"2024-03\"\n"
      "      },\n"
      "      {\n"
      "        \"year\": -5,\n"
      "        \"total_assets\": 0,\n"
      "        \"processed_assets\": 0,\n"
      "        \"total_photos\": 0,\n"
      "        \"total_videos\": 0,\n"
      "        \"total_voice_memos\": 0,\n"
      "        \"total_time_sessions\": 0,\n"
      "        \"earliest_date\": \"\",\n"
      "        \"latest_date\": \"\",\n"
      "        \"weeks\": [],\n"
      "        \"currently_processing_month\": null\n"
      "      }\n"
      "    ],\n";
  EXPECT_EQ(text.substr(0, 2 + item_text.size()), "{\n" + item_text);
  EXPECT_NE(text.find("    \"breadcrumbs_total\": 0,\n" + bands_text +
                      "    \"app_recorded_total\": 0,\n"),
            std::string::npos)
      << text;
  const std::string tail = "    \"skipped_count\": 7\n  },\n  \"total_count\": 1\n}";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(TimelineExport, KeysFollowTheTableAndAbsentOnesLeaveNoTrace) {
  EXPECT_EQ(item_keys({}),
            (std::vector<std::string>{
                "id", "type", "date", "timestamp", "title", "description", "transcription",
                "file_path", "processed", "status", "photo_uuid", "caption", "caption_error",
                "transcription_error", "media_type", "visual_status", "audio_status",
                "is_from_current_identity", "is_accessible"}));
  EXPECT_EQ(item_keys(every_field_set()), (std::vector<std::string>{
                                              "id",
                                              "type",
                                              "date",
                                              "timestamp",
                                              "title",
                                              "description",
                                              "transcription",
                                              "file_path",
                                              "processed",
                                              "status",
                                              "photo_uuid",
                                              "caption",
                                              "caption_error",
                                              "transcription_error",
                                              "media_type",
                                              "visual_status",
                                              "audio_status",
                                              "review_status",
                                              "reviewed_at",
                                              "detected_origin",
                                              "original_filename",
                                              "intent",
                                              "intent_notes",
                                              "life_domains",
                                              "is_favorite",
                                              "is_hidden",
                                              "identity_id",
                                              "identity_name",
                                              "is_from_current_identity",
                                              "is_accessible",
                                              "source_file",
                                              "voice_source",
                                              "source_file_xxhash",
                                              "transcript_only",
                                              "why_captured",
                                              "transcription_language",
                                              "language_override",
                                              "transcription_elapsed_secs",
                                              "people",
                                              "location_name",
                                              "locality",
                                              "albums",
                                          }));
}

TEST(TimelineExport, ValueFormsAreExact) {
  struct Case {
    std::function<void(TimelineItem&)> set;
    std::string line;  // a member of the item as written, indentation included
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {[](auto& i) { i.people = std::vector<std::string>{}; }, "      \"people\": []"},
      {[](auto& i) {
         i.people = std::vector<std::string>{"Ann", "Bo"};
       },
       "      \"people\": [\n        \"Ann\",\n        \"Bo\"\n      ]"},
      {[](auto& i) { i.is_hidden = false; }, "      \"is_hidden\": false"},
      {[](auto& i) { i.transcript_only = true; }, "      \"transcript_only\": true"},
      {[](auto& i) { i.timestamp = -1; }, "      \"timestamp\": -1,"},
      {[](auto& i) { i.timestamp = INT64_MIN; }, "      \"timestamp\": -9223372036854775808,"},
      {[](auto& i) { i.transcription_elapsed_secs = 3; },
       "      \"transcription_elapsed_secs\": 3.0"},
      {[](auto& i) { i.transcription_elapsed_secs = 0.25; },
       "      \"transcription_elapsed_secs\": 0.25"},
      {[](auto& i) { i.transcription_elapsed_secs = 0.1; },
       "      \"transcription_elapsed_secs\": 0.1"},
      {[](auto& i) { i.transcription_elapsed_secs = -0.0; },
       "      \"transcription_elapsed_secs\": -0.0"},
      {[&](auto& i) { i.transcription_elapsed_secs = nan; },
       "      \"transcription_elapsed_secs\": null"},
      {[&](auto& i) { i.transcription_elapsed_secs = -inf; },
       "      \"transcription_elapsed_secs\": null"},
      {[](auto& i) { i.description = ""; }, "      \"description\": \"\","},
      {[](auto& i) { i.title = "say \"hi\"\nnow"; }, "      \"title\": \"say \\\"hi\\\"\\nnow\","},
      {[](auto& i) { i.title = "Ännu — 日本 🙂"; },
       "      \"title\": \"Ännu — 日本 🙂\","},
      {[](auto& i) { i.title = "a\\b/c"; }, "      \"title\": \"a\\\\b/c\","},
      {[](auto& i) { i.title = "\b\t\n\f\r"; }, "      \"title\": \"\\b\\t\\n\\f\\r\","},
      {[](auto& i) { i.title = std::string("\x00\x01\x1f\x7f", 4); },
       "      \"title\": \"\\u0000\\u0001\\u001f\x7f\","},
      {[](auto& i) { i.status = "not-an-enum value"; }, "      \"status\": \"not-an-enum value\","},
  };
  for (const auto& c : cases) {
    TimelineItem item;
    c.set(item);
    TimelineData d;
    d.items.push_back(item);
    std::string text = exported(d);
    EXPECT_NE(text.find("\n" + c.line + (c.line.back() == ',' ? "\n" : "")), std::string::npos)
        << "expected line: " << c.line << "\nin:\n"
        << text;
  }
}

TEST(TimelineExport, AppendsToTheBufferAndEndsWithoutNewline) {
  std::string out = "before:";
  write_timeline_export({}, out);
  EXPECT_EQ(out.rfind("before:{\n  \"items\": []", 0), 0u);
  EXPECT_EQ(out.back(), '}');
}

TEST(TimelineExport, ReadsBackAsTheSameRecord) {
  TimelineData d;
  d.items = {every_field_set(), TimelineItem{.id = "b", .timestamp = -7}};
  d.items[1].people = std::vector<std::string>{};
  d.stats.photos_total = 2;
  d.stats.year_bands = {
      YearBand{.year = 2024, .weeks = {{.total = 1}}, .currently_processing_month = "2024-05"},
      YearBand{.year = 1999}};
  d.total_count = 2;
  EXPECT_EQ(serial::read_json_text<TimelineData>(exported(d)), d);

  // The same table gives the compact and the YAML forms.
  EXPECT_EQ(serial::read_json_text<TimelineData>(serial::write_json_text(d, {.indent = 0})), d);
  EXPECT_EQ(serial::read_yaml<TimelineData>(serial::write_yaml(d)), d);
}

TEST(TimelineExport, TextJsonCannotCarryIsNamedByPlaceAndLeavesTheBuffer) {
  struct Case {
    std::function<void(TimelineData&)> set;
    std::string place;
  };
  const Case cases[] = {
      {[](auto& d) { d.items[1].title = "bad \xff"; }, "items[1].title"},
      {[](auto& d) {
         d.items[0].people = std::vector<std::string>{"ok", "\xc3"};
       },
       "items[0].people"},
      {[](auto& d) { d.items[1].caption = "\xed\xa0\x80"; }, "items[1].caption"},
      {[](auto& d) { d.stats.year_bands[0].earliest_date = "\x80"; },
       "stats.year_bands[0].earliest_date"},
  };
  for (const auto& c : cases) {
    TimelineData d;
    d.items.resize(2);
    d.stats.year_bands.resize(1);
    c.set(d);
    std::string out = "kept";
    try {
      write_timeline_export(d, out);
      ADD_FAILURE() << c.place << ": no error";
    } catch (const serial::SerialError& e) {
      EXPECT_EQ(
          std::string(e.what()).rfind(c.place + ": cannot write a text that is not valid UTF-8", 0),
          0u)
          << e.what();
    }
    EXPECT_EQ(out, "kept") << c.place;
  }
}

TEST(TimelineExport, ReadingRefusesACutShortOrMistypedDocument) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::string stats = serial::write_json_text(TimelineStats{}, {.indent = 0});
  const Case cases[] = {
      {R"({"items": [], "stats": )" + stats + "}", "missing field `total_count`"},
      {R"({"items": [{"id": "a"}], "stats": )" + stats + R"(, "total_count": 0})",
       "missing field `type`"},
      {R"({"items": [], "stats": )" + stats + R"(, "total_count": -1})", "invalid value"},
      {R"({"items": [], "items": [], "stats": )" + stats + R"(, "total_count": 0})",
       "duplicate field `items`"},
  };
  for (const auto& c : cases) {
    try {
      serial::read_json_text<TimelineData>(c.text);
      ADD_FAILURE() << c.text << ": no error";
    } catch (const serial::SerialError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
}

TEST(TimelineExport, SchemaRequiresOnlyTheAlwaysWrittenKeys) {
  nlohmann::json schema;
  serial::describe_json_schema<TimelineItem>(schema);
  EXPECT_EQ(schema["required"],
            nlohmann::json({"id", "type", "date", "timestamp", "title", "processed", "status",
                            "is_from_current_identity", "is_accessible"}));
  EXPECT_EQ(schema["properties"].size(), 42u);
}

}  // namespace
}  // namespace tessaly::models::timeline
