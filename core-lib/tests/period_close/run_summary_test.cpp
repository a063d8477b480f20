// Reading period run files into summaries: what counts as a value, where the
// period and books come from, and broken interruptions.
#include "core-lib/src/services/period_close/run_summary.h"

#include <gtest/gtest.h>

#include "core/src/serial/serial.h"
#include "tests/support/test_support.h"

namespace tessaly::services::period_close {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

class RunSummaryTest : public ::testing::Test {
 protected:
  void write_run(std::optional<std::string> books, const std::string& period,
                 const std::string& text) {
    write_file(notes_file_path(vault_.path(), books, period) / "run.md", text);
  }
  std::optional<RunSummary> read(std::optional<std::string_view> books, std::string_view period) {
    return read_run_summary(vault_.path(), books, period);
  }
  testing::TempDir vault_;
};

TEST_F(RunSummaryTest, PeriodFolders) {
  EXPECT_EQ(notes_file_path("/v", std::nullopt, "2024"), fs::path("/v/Notes/bookkeeping/2024"));
  EXPECT_EQ(notes_file_path("/v", "", "2024"), fs::path("/v/Notes/bookkeeping/2024"));
  EXPECT_EQ(notes_file_path("/v", "acme", "2024-q1"),
            fs::path("/v/Notes/bookkeeping/acme/2024-q1"));
}

TEST_F(RunSummaryTest, MissingEmptyAndBrokenRunFiles) {
  fs::create_directories(notes_file_path(vault_.path(), std::nullopt, "2023"));
  EXPECT_FALSE(read(std::nullopt, "2023"));

  write_run(std::nullopt, "2024", "");
  EXPECT_EQ(read(std::nullopt, "2024"), (RunSummary{.period = "2024"}));

  write_run("acme", "2024-03", "---\nstatus: [open\nbooks: other\n---\n\nbody\n");
  EXPECT_EQ(read("acme", "2024-03"), (RunSummary{.period = "2024-03", .books = "acme"}));
}

TEST_F(RunSummaryTest, FullRunFile) {
  write_run(std::nullopt, "2024-03",
            "---\nperiod: '2024-03'\nkind: monthly\nstatus: ' open '\nphase: gather\n"
            "current_activity: !note reading bills\nstarted_at: '2024-04-01T08:00:00Z'\n"
            "updated_at: '2024-04-02T09:00:00Z'\nclosed_via: letter\n"
            "interruptions: ' [{\"started\":\"a\",\"stopped\":\"b\",\"why\":1},"
            "{\"started\":\"c\",\"stopped\":\"d\"}] '\n---\n\nPeriod-close run state.\n");
  const RunSummary expected{.period = "2024-03",
                            .status = " open ",
                            .phase = "gather",
                            .current_activity = "reading bills",
                            .started_at = "2024-04-01T08:00:00Z",
                            .updated_at = "2024-04-02T09:00:00Z",
                            .closed_via = "letter",
                            .interruptions = {{"a", "b"}, {"c", "d"}}};
  EXPECT_EQ(read(std::nullopt, "2024-03"), expected);
}

TEST_F(RunSummaryTest, WhatCountsAsAValue) {
  struct Row {
    const char* yaml;
    std::optional<std::string> books;  // asked for
    RunSummary expected;
  };
  const Row rows[] = {
      {"period: 2024\n", std::nullopt, {.period = "folder"}},
      {"period: '2024'\n", std::nullopt, {.period = "2024"}},
      {"books: other\n", "acme", {.period = "folder", .books = "acme"}},
      {"books: other\n", std::nullopt, {.period = "folder", .books = "other"}},
      {"status: ''\nphase: true\ncurrent_activity: [a]\nupdated_at: ~\n",
       std::nullopt,
       {.period = "folder"}},
      {"interruptions: '[{\"started\":\"a\"},{\"started\":\"c\",\"stopped\":\"d\"}]'\n",
       std::nullopt,
       {.period = "folder"}},
      {"interruptions:\n  - started: a\n    stopped: b\n", std::nullopt, {.period = "folder"}},
      {"interruptions: '[] x'\n", std::nullopt, {.period = "folder"}},
  };
  for (const auto& r : rows) {
    write_run(r.books, "folder", std::string("---\n") + r.yaml + "---\n\nbody\n");
    EXPECT_EQ(read(r.books, "folder"), r.expected) << r.yaml;
  }
}

TEST_F(RunSummaryTest, JsonForms) {
  RunSummary bare{.period = "2024"};
  EXPECT_EQ(serial::write_json_text(bare, {.indent = 0}),
            R"({"period":"2024","status":null,"phase":null,"current_activity":null,)"
            R"("started_at":null,"updated_at":null})");
  RunSummary full{
      .period = "2024", .books = "acme", .closed_via = "x", .interruptions = {{"a", "b"}}};
  EXPECT_EQ(serial::write_json_text(full, {.indent = 0}),
            R"({"period":"2024","books":"acme","status":null,"phase":null,)"
            R"("current_activity":null,"started_at":null,"updated_at":null,"closed_via":"x",)"
            R"("interruptions":[{"started":"a","stopped":"b"}]})");
  EXPECT_EQ(serial::write_json_text(SetSummary{"acme", "Acme", std::nullopt}, {.indent = 0}),
            R"({"slug":"acme","name":"Acme","recipient":null})");
}

}  // namespace
}  // namespace tessaly::services::period_close
