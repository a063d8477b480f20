// The spoken-answers listing with each recording's transcription state.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core-lib/src/notes/spoken_answer_list.h"
#include "tests/support/test_support.h"

namespace tessaly::notes {
namespace {

TEST(SpokenAnswerList, StateComesFromTheRecordingsNote) {
  testing::TempDir dir;
  testing::write_file(dir / "failed.md", "---\nstatus: failed\naudio_status: failed\n---\n");
  testing::write_file(dir / "done.md", "---\nstatus: done\naudio_status: done\n---\n");
  testing::write_file(dir / "broken.md", "---\naudio_status: failed\n---\n");  // no status
  auto entry = [&](const std::string& note, nlohmann::json obj) {
    return SpokenAnswerListEntry{(dir / note).string(), std::move(obj)};
  };
  std::vector<SpokenAnswerListEntry> entries = {
      entry("failed.md", {{"id", "rec-1"}}),
      entry("done.md", {{"id", "rec-2"}, {"transcription", "stale"}}),
      entry("gone.md", {{"id", "rec-3"}}),
      entry("broken.md", {{"id", "rec-4"}}),
      {(dir / "failed.md").string(), std::nullopt},  // could not be converted
  };
  auto view = spoken_answer_list_view(std::move(entries));
  ASSERT_EQ(view.size(), 4u);
  EXPECT_EQ(view[0], (nlohmann::json{{"id", "rec-1"}, {"transcription", "failed"}}));
  EXPECT_EQ(view[1], (nlohmann::json{{"id", "rec-2"}, {"transcription", "pending"}}));
  EXPECT_EQ(view[2]["transcription"], "pending");
  EXPECT_EQ(view[3]["transcription"], "pending");
  EXPECT_TRUE(spoken_answer_list_view({}).empty());
}

}  // namespace
}  // namespace tessaly::notes
