// Reading an asset note with the repairs older notes need: empty coordinates
// and a transcript kept in the body.
#include <gtest/gtest.h>

#include "core-lib/src/notes/asset_note.h"

namespace tessaly::notes {
namespace {

std::optional<std::string> transcript_of(const std::string& body,
                                         const std::string& yaml = "status: done\n") {
  return read_note_transcription("---\n" + yaml + "---\n" + body).transcription;
}

TEST(NoteTranscript, TakenFromTheBodyWhenTheBlockHasNone) {
  struct Case {
    std::string body;
    std::optional<std::string> transcript;
  };
  const Case cases[] = {
      {"\n## Transcription\n\nHello there.\n", "Hello there."},
      {"## Transcription\n\nPara one.\n\nPara two.\n\n## Notes\n\nmine\n",
       "Para one.\n\nPara two."},
      {"## Transcription\n\ntext\n### Detail\n\nmore\n", "text\n### Detail\n\nmore"},
      {"## Transcription\n\n_Pending transcription..._\n\n## Audio Transcription\n\nold words\n",
       "old words"},
      {"## Transcription\n\n  *Pending transcription...*  \n", std::nullopt},
      {"## Transcription\n\n\n\n## Next\n", std::nullopt},
      {"## Transcription\ntext right after\n", std::nullopt},
      {"## Transcription\r\n\r\nwindows\r\n", std::nullopt},
      {"### Transcription\n\nthird level\n", "third level"},  // a plain substring search
      {"no headings\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(transcript_of(c.body), c.transcript);
  }
}

TEST(NoteTranscript, TheBlocksOwnTranscriptWins) {
  EXPECT_EQ(
      transcript_of("## Transcription\n\nbody words\n", "status: done\ntranscription: mine\n"),
      "mine");
  EXPECT_EQ(transcript_of("## Transcription\n\nbody words\n", "status: done\ntranscription: ''\n"),
            "");
}

TEST(NoteTranscript, NoBodyToSplitMeansNoRepair) {
  EXPECT_EQ(read_note_transcription("---\nstatus: done\n---").transcription, std::nullopt);
}

TEST(NoteTranscript, EmptyCoordinatesMeanNoLocation) {
  auto both = read_note_transcription("---\nstatus: done\nlatitude: 0.0\nlongitude: 0\n---\n");
  EXPECT_EQ(both.latitude, std::nullopt);
  EXPECT_EQ(both.longitude, std::nullopt);
  EXPECT_EQ(both.no_location, true);
  auto one = read_note_transcription("---\nstatus: done\nlatitude: 0.0\nlongitude: 18.1\n---\n");
  EXPECT_EQ(one.latitude, 0.0);
  EXPECT_EQ(one.no_location, std::nullopt);
  auto half = read_note_transcription("---\nstatus: done\nlatitude: 0.0\n---\n");
  EXPECT_EQ(half.latitude, 0.0);
  EXPECT_EQ(half.no_location, std::nullopt);
}

TEST(NoteTranscript, ErrorsAreThoseOfTheParse) {
  try {
    read_note_transcription("no block");
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.chain(), "No frontmatter found in markdown");
  }
}

}  // namespace
}  // namespace tessaly::notes
