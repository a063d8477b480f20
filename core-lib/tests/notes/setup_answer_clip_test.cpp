// Set-up cards waiting on a recording: which are found, which are settled,
// and clips that point outside the registry folder.
#include "core-lib/src/notes/setup_answer_clip.h"

#include <gtest/gtest.h>

#include "core/src/log.h"
#include "test_support.h"

namespace tessaly::notes {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

class SetupAnswers : public ::testing::Test {
 protected:
  void card(const std::string& rel, const std::string& clip) {
    write_file(registry_ / rel, "---\nstatus: open\nanswer_clip: \"" + clip + "\"\n---\n\nQ?\n");
  }
  void recording(const std::string& rel, const std::string& yaml, const std::string& body = "") {
    write_file(registry_ / rel, "---\nstatus: done\n" + yaml + "---\n" + body);
  }
  std::vector<std::string> settle() {
    std::vector<std::string> out;
    settle_waiting_setup_answers(registry_, [&](const fs::path& reg, const fs::path& note,
                                                const std::optional<std::string>& words) {
      EXPECT_EQ(reg, registry_);
      out.push_back(note.lexically_relative(registry_).generic_string() + "|" +
                    words.value_or("-"));
    });
    return out;
  }

  testing::TempDir dir_;
  fs::path registry_ = dir_ / "Registry";
};

TEST_F(SetupAnswers, NoRegistryNothingHappens) {
  log::Capture capture;
  EXPECT_TRUE(settle().empty());
  EXPECT_TRUE(capture.lines().empty());
}

TEST_F(SetupAnswers, OnlyTranscribedRecordingsSettleTheirCards) {
  card("home/questions/a.md", "audio/a.md");
  card("home/questions/b.md", "audio/b.md");
  card("work/questions/c.md", "audio/c.md");
  card("work/questions/d.MD", "audio/a.md");
  card("work/questions/e.txt", "audio/a.md");
  write_file(registry_ / "work/questions/f.md", "---\nstatus: open\n---\n");
  recording("audio/a.md", "audio_status: done\ntranscription: spoken words\n");
  recording("audio/b.md", "audio_status: processing\n");
  recording("audio/c.md", "audio_status: done\n", "\n## Transcription\n\nfrom the body\n");
  EXPECT_EQ(settle(),
            (std::vector<std::string>{"audio/a.md|spoken words", "audio/c.md|from the body"}));
}

TEST_F(SetupAnswers, AMissingRecordingIsReportedAndTheCardKeepsWaiting) {
  card("home/questions/a.md", "audio/gone.md");
  const std::string before = read_file(registry_ / "home/questions/a.md");
  log::Capture capture;
  EXPECT_TRUE(settle().empty());
  EXPECT_EQ(capture
                .find(spdlog::level::warn,
                      "Setup answer: the recording audio/gone.md is gone; its card keeps waiting")
                .size(),
            1u);
  EXPECT_EQ(read_file(registry_ / "home/questions/a.md"), before);
}

// A clip is a path inside the registry folder; one that is absolute or climbs
// out of it is refused before anything is read, and the card keeps waiting.
TEST_F(SetupAnswers, AClipOutsideTheRegistryIsRefused) {
  write_file(dir_ / "outside.md", "---\nstatus: done\naudio_status: done\ntranscription: x\n---\n");
  for (const std::string& clip : {(dir_ / "outside.md").string(), std::string("../outside.md"),
                                  std::string("audio/../../outside.md")}) {
    SCOPED_TRACE(clip);
    fs::remove_all(registry_);
    card("home/questions/a.md", clip);
    log::Capture capture;
    EXPECT_TRUE(settle().empty());
    EXPECT_EQ(capture.find(spdlog::level::warn, "not inside the registry folder").size(), 1u);
  }
  EXPECT_EQ(answer_clip_note(registry_, "audio/./a.md"), registry_ / "audio/./a.md");
  EXPECT_EQ(answer_clip_note(registry_, ""), std::nullopt);
}

}  // namespace
}  // namespace tessaly::notes
