// The export-progress steps: the data is read once, the document written as
// it renders, and each failing step is named while a file already at the
// output stays as it was.
#include "core-lib/src/services/timeline/progress_export.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/src/error.h"
#include "core/src/models/timeline/timeline_export.h"
#include "test_support.h"

namespace tessaly::services::timeline {
namespace {

using models::timeline::TimelineData;
using models::timeline::TimelineItem;

class FakeSource : public TimelineSource {
 public:
  TimelineData data;
  bool fail = false;
  int calls = 0;

  TimelineData get_timeline_data() override {
    ++calls;
    if (fail) throw Error("index is locked");
    return data;
  }
};

// One export into a fresh folder.
struct ExportRun {
  void run() {
    export_progress(source_, output_, [&](std::string_view l) { printed_.emplace_back(l); });
  }
  // The chain of the error `run` throws; empty when it succeeds.
  std::string error_of_run() {
    try {
      run();
    } catch (const Error& e) {
      return e.chain();
    }
    return {};
  }

  testing::TempDir dir_;
  std::filesystem::path output_ = dir_ / "out/progress.json";
  FakeSource source_;
  std::vector<std::string> printed_;
};

class ProgressExport : public ::testing::Test, protected ExportRun {};

TEST_F(ProgressExport, WritesTheDocumentUnchangedAndSaysWhere) {
  source_.data.items.push_back(TimelineItem{.id = "a", .title = "Ännu \"x\""});
  source_.data.stats.photos_total = 4;
  source_.data.stats.photos_processed = 3;
  source_.data.stats.year_bands.resize(2);
  source_.data.total_count = 1;
  run();

  std::string expected;
  models::timeline::write_timeline_export(source_.data, expected);
  EXPECT_EQ(testing::read_file(output_), expected);
  EXPECT_EQ(source_.calls, 1);
  EXPECT_EQ(printed_, (std::vector<std::string>{
                          "Items: 1", "Total count: 1", "Year bands: 2", "Photos: 3/4 processed",
                          "Voice memos: 0/0 processed", "Videos: 0/0 processed", "",
                          "Success! Exported to: " + output_.string()}));
}

TEST_F(ProgressExport, EachFailingStepIsNamedAndTheOldFileKept) {
  struct Case {
    std::string name;
    std::function<void(ExportRun&)> set;
    std::string chain;
  };
  const Case cases[] = {
      {"source fails", [](auto& t) { t.source_.fail = true; },
       "Failed to get timeline data: index is locked"},
      {"text JSON cannot carry",
       [](auto& t) { t.source_.data.items.push_back(TimelineItem{.title = "\xff"}); },
       "Failed to serialize timeline data: items[0].title: cannot write a text that is not "
       "valid UTF-8"},
  };
  for (const auto& c : cases) {
    ExportRun t;
    testing::write_file(t.output_, "old");
    c.set(t);
    std::string chain = t.error_of_run();
    EXPECT_EQ(chain.rfind(c.chain, 0), 0u) << c.name << ": " << chain;
    EXPECT_EQ(testing::read_file(t.output_), "old") << c.name;
    for (const auto& line : t.printed_) EXPECT_EQ(line.rfind("Success!", 0), std::string::npos);
  }
}

TEST_F(ProgressExport, AnOutputThatCannotBeWrittenIsNamed) {
  std::filesystem::create_directories(output_ / "child");  // a folder stands at the output path
  std::string chain = error_of_run();
  EXPECT_EQ(chain.rfind("Failed to write output file: ", 0), 0u) << chain;
  EXPECT_TRUE(std::filesystem::is_directory(output_ / "child"));
  EXPECT_TRUE(printed_.empty() || printed_.back().rfind("Success!", 0) == std::string::npos);
}

}  // namespace
}  // namespace tessaly::services::timeline
