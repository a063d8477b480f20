// Semantic places read from the place notes of life/places.
#include "core-lib/src/services/knowledge_graph/places.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/src/error.h"
#include "core/src/log.h"
#include "tests/support/test_support.h"

namespace tessaly::services::knowledge_graph {
namespace {

using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;

std::string refusal(std::string_view text) {
  try {
    parse_place_note(text);
  } catch (const Error& e) {
    return e.what();
  }
  return "(accepted)";
}

TEST(PlaceNote, ReadsTheFrontMatter) {
  const PlaceEntry full = parse_place_note(
      "---\nname: Home\nlatitude: 52.5\nlongitude: 13\nradius_meters: 50\n"
      "aliases: [Flat, Wohnung]\nactive_from: 2020-01\nactive_until: soon\nmood: calm\n---\n"
      "# Body is ignored: ---\n");
  EXPECT_EQ(full, (PlaceEntry{"Home", 52.5, 13, 50, {"Flat", "Wohnung"}, "2020-01", "soon"}));

  const PlaceEntry lean = parse_place_note("---\nname: \" \"\nlatitude: 1\nlongitude: -2.25\n---");
  EXPECT_EQ(lean, (PlaceEntry{" ", 1, -2.25, 200.0, {}, std::nullopt, std::nullopt}));

  // The block ends at the first "---", even inside a value.
  EXPECT_EQ(parse_place_note("---\nlatitude: 1\nlongitude: 2\nname: A---B\n---\n").name, "A");
}

TEST(PlaceNote, Refusals) {
  EXPECT_EQ(refusal("--"), "No frontmatter found");
  EXPECT_EQ(refusal("\n---\nname: x\n---\n"), "No frontmatter found");
  EXPECT_EQ(refusal("---\nname: x\n"), "No closing frontmatter delimiter");
  EXPECT_EQ(refusal("---\nname: ''\nlatitude: 1\nlongitude: 2\n---\n"), "Place name is empty");
  EXPECT_NE(refusal("---\nname: x\nlatitude: 1\n---\n").find("longitude"), std::string::npos);
  EXPECT_NE(refusal("---\nname: A---B\nlatitude: 1\nlongitude: 2\n---\n").find("latitude"),
            std::string::npos);
  EXPECT_NE(refusal("---\nname: x\nlatitude: 1\nlatitude: 2\nlongitude: 3\n---\n")
                .find("duplicate field"),
            std::string::npos);
  EXPECT_NE(refusal("---\nname: x\nlatitude: north\nlongitude: 3\n---\n"), "(accepted)");
}

TEST(LoadPlaces, MissingFolderGivesNoneAndSaysNothing) {
  TempDir notes;
  log::Capture capture;
  EXPECT_TRUE(load_places(notes.path()).empty());
  EXPECT_TRUE(capture.lines().empty());

  fs::create_directories(notes / "life/places");
  EXPECT_TRUE(load_places(notes.path()).empty());
  EXPECT_EQ(capture.find(spdlog::level::info, "Loaded 0 semantic places from \"").size(), 1u);
}

TEST(LoadPlaces, SkipsBadNotesWithAWarningAndKeepsTheRest) {
  TempDir notes;
  const fs::path dir = notes / "life/places";
  write_file(dir / "home.md", "---\nname: Home\nlatitude: 1\nlongitude: 2\n---\n");
  write_file(dir / "work.md", "---\nname: Work\nlatitude: 3\nlongitude: 4\n---\n");
  write_file(dir / "no-lat.md", "---\nname: Lost\nlongitude: 4\n---\n");
  write_file(dir / "empty-name.md", "---\nname: ''\nlatitude: 3\nlongitude: 4\n---\n");
  write_file(dir / "shout.MD", "---\nname: Shout\nlatitude: 3\nlongitude: 4\n---\n");
  write_file(dir / "README", "---\nname: Readme\nlatitude: 3\nlongitude: 4\n---\n");
  write_file(dir / "deeper/inner.md", "---\nname: Inner\nlatitude: 3\nlongitude: 4\n---\n");
  fs::create_directories(dir / "x.md");

  log::Capture capture;
  auto places = load_places(notes.path());
  std::vector<std::string> names;
  for (const auto& p : places) names.push_back(p.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Home", "Work"}));

  const auto warnings = capture.find(spdlog::level::warn, "Failed to parse place file \"");
  ASSERT_EQ(warnings.size(), 3u);
  std::vector<std::string> ends;
  for (const auto& w : warnings) ends.push_back(w.message.substr(w.message.rfind("\": ") + 3));
  std::sort(ends.begin(), ends.end());
  EXPECT_EQ(ends[0], "Is a directory");
  EXPECT_EQ(ends[1], "Place name is empty");
  EXPECT_NE(ends[2].find("latitude"), std::string::npos) << ends[2];
  EXPECT_EQ(capture.find(spdlog::level::info, "Loaded 2 semantic places from ").size(), 1u);
}

TEST(LoadPlaces, AFileInPlaceOfTheFolderFailsTheCall) {
  TempDir notes;
  write_file(notes / "life/places", "not a folder");
  EXPECT_THROW(load_places(notes.path()), Error);
}

}  // namespace
}  // namespace tessaly::services::knowledge_graph
