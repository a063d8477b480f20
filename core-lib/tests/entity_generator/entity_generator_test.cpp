// Entity note paths, the lookup of entity files and the entity step.
#include "core-lib/src/services/entity_generator/entity_generator.h"

#include <gtest/gtest.h>

#include "core/src/edition.h"
#include "core/src/log.h"
#include "engine_home.h"

namespace tessaly::services::entity_generator {
namespace {

using testing::EngineHome;
using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;
using models::config::AppConfig;

std::string said(const EntityPath& p) {
  if (auto* s = std::get_if<std::string>(&p)) return *s;
  return "path " + std::get<fs::path>(p).string();
}

const std::string kTypeList =
    "[\"people\", \"places\", \"groups\", \"devices\", \"sources\", \"events\", \"eras\", "
    "\"narratives\"]";

class EntityFilesTest : public ::testing::Test {
 protected:
  EntityFilesTest() {
    config.tessaly_path = vault.path().string();
    config.active_identity_id = "ann";
  }
  fs::path registry() const { return vault / "Registry"; }
  TempDir vault;
  AppConfig config;
};

TEST_F(EntityFilesTest, RefusesTypesSlugsAndIdentitiesThatLeaveTheirFolder) {
  const struct {
    const char* identity;
    const char* type;
    std::string slug;
    std::string answer;
  } rows[] = {
      {"ann", "people", "bob", "path " + (registry() / "ann/people/bob.md").string()},
      {"ann", "people", "bob.smith", "path " + (registry() / "ann/people/bob.smith.md").string()},
      {"ann", "people", "", "path " + (registry() / "ann/people/.md").string()},
      {"ann", "People", "bob", "Invalid entity type 'People'. Must be one of: " + kTypeList},
      {"ann", "question", "..", "Invalid entity type 'question'. Must be one of: " + kTypeList},
      {"ann", "people", "..", "Invalid slug"},
      {"ann", "people", "a..b", "Invalid slug"},
      {"ann", "people", "/etc/passwd", "Invalid slug"},
      {"ann", "people", "x/../../y", "Invalid slug"},
      {"ann", "people", "a\\b", "Invalid slug"},
      {"ann", "people", std::string("a\0b", 3), "Invalid slug"},
      {"../bob", "people", "x", "Invalid active identity id '../bob'"},
      {"..", "people", "x", "Invalid active identity id '..'"},
      {"", "people", "x", "Invalid active identity id ''"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(said(entity_file_path(registry(), r.identity, r.type, r.slug)), r.answer)
        << r.identity << " " << r.type << " " << r.slug;
  }
}

TEST_F(EntityFilesTest, ResolvesOnlyExistingNotesOfTheActiveIdentity) {
  write_file(registry() / "ann/places/home.md", "---\nname: Home\n---\n");
  write_file(registry() / "bob/people/eve.md", "---\nname: Eve\n---\n");
  EXPECT_EQ(said(resolve_entity_file("places", "home", config)),
            "path " + (registry() / "ann/places/home.md").string());
  EXPECT_EQ(said(resolve_entity_file("people", "eve", config)),
            "Entity file not found: people/eve.md");
  EXPECT_EQ(said(resolve_entity_file("people", "", config)), "Entity file not found: people/.md");
  write_file(registry() / "ann/people/.md", "");
  EXPECT_EQ(said(resolve_entity_file("people", "", config)),
            "path " + (registry() / "ann/people/.md").string());

  config.active_identity_id = std::nullopt;
  EXPECT_EQ(said(resolve_entity_file("places", "home", config)), "No active identity configured");
  EXPECT_EQ(said(resolve_entity_file("place", "home", config)),
            "Invalid entity type 'place'. Must be one of: " + kTypeList);
}

TEST(ResolveEntityFile, ChecksComeBeforeTheConfigurationIsRead) {
  EngineHome home;
  home.env.config_dir = home / "config";
  write_file(home / "config/config.json", "{ not json");
  config_service::ConfigStore store(home.env);
  EXPECT_EQ(said(resolve_entity_file("Places", "x", store)),
            "Invalid entity type 'Places'. Must be one of: " + kTypeList);
  EXPECT_EQ(said(resolve_entity_file("places", "../x", store)), "Invalid slug");
  EXPECT_EQ(said(resolve_entity_file("places", "x", store)), "Failed to parse config file");
}

class RecordingIndex : public EntityIndex {
 public:
  void index_entity_file(const fs::path& note) override { notes.push_back(note); }
  std::vector<fs::path> notes;
};

TEST_F(EntityFilesTest, TheStepSkipsQuietlyInThisEdition) {
  write_file(registry() / "ann/people/bob.md", "---\nname: Bob\n---\n");
  RecordingIndex index;
  const std::string line = "Entity generation skipped — " + std::string(edition::current().id) +
                           " has no knowledge graph";
  {
    log::Capture capture;  // the default level: info
    EXPECT_EQ(generate_entities(config, index), EntityCounts{});
    EXPECT_TRUE(capture.lines().empty());
  }
  log::set_level(spdlog::level::debug);
  log::Capture capture;
  EXPECT_EQ(generate_entities(config, index), EntityCounts{});
  log::set_level(spdlog::level::info);
  EXPECT_EQ(capture.find(spdlog::level::debug, line).size(), 1u);
  EXPECT_EQ(capture.lines().size(), 1u);
  EXPECT_TRUE(index.notes.empty());
}

TEST_F(EntityFilesTest, WritesANoteAndTellsTheIndex) {
  RecordingIndex index;
  EXPECT_EQ(said(write_entity_file(config, "people", "bob", "---\nname: Bob\n---\n", index)),
            "path " + (registry() / "ann/people/bob.md").string());
  EXPECT_EQ(testing::read_file(registry() / "ann/people/bob.md"), "---\nname: Bob\n---\n");
  EXPECT_EQ(index.notes, std::vector<fs::path>{registry() / "ann/people/bob.md"});

  EXPECT_EQ(said(write_entity_file(config, "people", "../../x", "", index)), "Invalid slug");
  EXPECT_FALSE(fs::exists(vault / "x.md"));
  EXPECT_EQ(index.notes.size(), 1u);
}

}  // namespace
}  // namespace tessaly::services::entity_generator
