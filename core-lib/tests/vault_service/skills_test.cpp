#include "core-lib/src/services/vault_service/skills.h"

#include <gtest/gtest.h>

#include "core-lib/src/services/vault_service/texts.h"
#include "core/src/error.h"
#include "core/src/log.h"
#include "tests/support/test_support.h"
#include "vault_test_support.h"

namespace tessaly::services::vault_service {
namespace {

namespace fs = std::filesystem;
using test::snapshot;
using test::tallowin;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(SkillSource, DecidesWhoseCopyItIs) {
  struct Case {
    const char* text;
    const char* expected;
    bool ours;
  };
  const Case cases[] = {
      {"---\nname: x\nsource: ombrevale/tallowin@0.1.0\n---\nbody", "ombrevale/tallowin@", true},
      {"---\nsource: ombrevale/tallowin@9.9.9\n---\n", "ombrevale/tallowin@", true},
      {"---\r\nsource: \"ombrevale/tallowin@0.2\"\r\n---\r\n", "ombrevale/tallowin@", true},
      {"---\nsource: 'ombrevale/tallowin@0.2'  \n---\n", "ombrevale/tallowin@", true},
      {"---\nsource: me/my-own@1\n---\n", "ombrevale/tallowin@", false},
      {"---\nsource:\nsource: ombrevale/tallowin@1\n---\n", "ombrevale/tallowin@", true},
      {"---\nname: x\n---\n", "ombrevale/tallowin@", false},
      {"# no front matter\nsource: ombrevale/tallowin@1\n", "ombrevale/tallowin@", false},
      {"---\nname: x\nsource: ombrevale/tallowin@1\n", "ombrevale/tallowin@", false},  // unclosed
      {"---\n---\nsource: ombrevale/tallowin@1\n", "ombrevale/tallowin@", false},  // in the body
      {"---\n  source: ombrevale/tallowin@1\n---\n", "ombrevale/tallowin@", false},
      {"---\nsource: ombrevale/tessaly@0.11.0\n---\n", "ombrevale/tessaly@0.11.0", true},
      {"---\nsource: ombrevale/tessaly@0.11.1\n---\n", "ombrevale/tessaly@0.11.0", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(is_engine_copy(c.text, c.expected), c.ours);
  }
}

class Skills : public ::testing::Test {
 protected:
  TempDir vault;
  fs::path skill_dir(const std::string& name) const {
    return vault.path() / ".claude/skills" / name;
  }
  SkillInstall sample() const {
    return {"sample",
            "---\nname: sample\nsource: ombrevale/tallowin@0.1.0\n---\nRun `{{APP_CLI}} tool x`.\n",
            "ombrevale/tallowin@",
            {{"references/a.md", "A {{APP_CLI}}\n"}, {"scripts/run.sh", "echo\n"}}};
  }
};

TEST_F(Skills, InstallsRefreshesAndPrunes) {
  install_skill(vault.path(), sample(), tallowin());
  EXPECT_EQ(read_file(skill_dir("sample") / "SKILL.md"),
            "---\nname: sample\nsource: ombrevale/tallowin@0.1.0\n---\nRun `tallowind tool x`.\n");
  EXPECT_EQ(read_file(skill_dir("sample") / "references/a.md"), "A tallowind\n");

  // An older build's copy with a stale reference and a person's text file.
  write_file(skill_dir("sample") / "SKILL.md", "---\nsource: ombrevale/tallowin@0.0.1\n---\nold\n");
  write_file(skill_dir("sample") / "references/dropped.md", "stale");
  write_file(skill_dir("sample") / "references/mine.txt", "kept");
  install_skill(vault.path(), sample(), tallowin());
  EXPECT_EQ(read_file(skill_dir("sample") / "SKILL.md").find("old"), std::string::npos);
  EXPECT_FALSE(fs::exists(skill_dir("sample") / "references/dropped.md"));
  EXPECT_TRUE(fs::exists(skill_dir("sample") / "references/mine.txt"));

  // A skill that ships no references loses an emptied references folder.
  auto bare = sample();
  bare.extra_files.clear();
  fs::remove(skill_dir("sample") / "references/mine.txt");
  install_skill(vault.path(), bare, tallowin());
  EXPECT_FALSE(fs::exists(skill_dir("sample") / "references"));
}

TEST_F(Skills, PersonsEditedSkillIsLeftAlone) {
  const std::string mine = "---\nname: sample\nsource: me\n---\nMy own rules.\n";
  write_file(skill_dir("sample") / "SKILL.md", mine);
  write_file(skill_dir("sample") / "references/dropped.md", "my notes");
  log::Capture capture;
  install_skill(vault.path(), sample(), tallowin());
  EXPECT_EQ(read_file(skill_dir("sample") / "SKILL.md"), mine);
  EXPECT_TRUE(fs::exists(skill_dir("sample") / "references/dropped.md"));
  EXPECT_FALSE(fs::exists(skill_dir("sample") / "references/a.md"));
  EXPECT_EQ(capture.find(spdlog::level::info, "Preserving user-edited sample skill at").size(), 1u);
}

TEST_F(Skills, NamesAndPathsCannotLeaveTheVault) {
  TempDir outside;
  auto bad_name = sample();
  bad_name.name = "../../escape";
  auto bad_file = sample();
  bad_file.extra_files.push_back({"../../../escape.md", "x"});
  auto absolute = sample();
  absolute.extra_files.push_back({(outside.path() / "x.md").string(), "x"});
  for (const auto* skill : {&bad_name, &bad_file, &absolute}) {
    SCOPED_TRACE(skill->name);
    EXPECT_THROW(install_skill(vault.path(), *skill, tallowin()), Error);
  }
  EXPECT_FALSE(fs::exists(vault.path() / "escape"));
  EXPECT_FALSE(fs::exists(vault.path() / ".claude/skills/sample"));  // refused before writing

  // A skill folder that is a link to elsewhere is not written through.
  fs::create_directories(vault.path() / ".claude/skills");
  fs::create_directory_symlink(outside.path(), skill_dir("sample"));
  EXPECT_THROW(install_skill(vault.path(), sample(), tallowin()), Error);
  EXPECT_TRUE(fs::is_empty(outside.path()));

  // Nor is a references folder that is such a link, and nothing is pruned
  // through it.
  fs::remove(skill_dir("sample"));
  write_file(outside.path() / "theirs.md", "not ours to delete");
  fs::create_directories(skill_dir("sample"));
  fs::create_directory_symlink(outside.path(), skill_dir("sample") / "references");
  EXPECT_THROW(install_skill(vault.path(), sample(), tallowin()), Error);
  auto bare = sample();
  bare.extra_files.clear();
  install_skill(vault.path(), bare, tallowin());
  EXPECT_EQ(read_file(outside.path() / "theirs.md"), "not ours to delete");
  EXPECT_FALSE(fs::exists(outside.path() / "a.md"));
}

TEST_F(Skills, RenamedSkillsGoUnlessThePersonsOwn) {
  write_file(skill_dir("map-scan") / "SKILL.md", "---\nsource: ombrevale/tallowin@0.0.3\n---\n");
  write_file(skill_dir("map-scan") / "references/x.md", "x");
  write_file(skill_dir("map-find") / "SKILL.md", "---\nname: map-find\n---\nmine\n");
  install_edition_skills(vault.path(), tallowin());
  EXPECT_FALSE(fs::exists(skill_dir("map-scan")));
  EXPECT_TRUE(fs::exists(skill_dir("map-find") / "SKILL.md"));
  EXPECT_TRUE(fs::is_directory(vault.path() / "Notes/tallowin/maps"));
  EXPECT_TRUE(fs::is_directory(vault.path() / "Notes/tallowin/who"));
  EXPECT_TRUE(fs::exists(skill_dir("growth-laws") / "SKILL.md"));
  EXPECT_TRUE(fs::exists(skill_dir("growth-sales-craft") / "references/records.md"));
}

// The shipped skills must count as the engine's own copy once installed,
// or every later start would take them for the person's and stop
// refreshing them; and a second run must change nothing.
TEST_F(Skills, ShippedSkillsStayRefreshableAndASecondRunChangesNothing) {
  install_common_skills(vault.path(), tallowin());
  install_edition_skills(vault.path(), tallowin());
  const auto first = snapshot(vault.path());
  ASSERT_EQ(first.size(), 3u + 5 + 16 + 7 + 16 + 1);
  for (const auto& [path, text] : first) {
    SCOPED_TRACE(path);
    EXPECT_EQ(text.find("{{APP_CLI}}"), std::string::npos);
  }
  const auto script = skill_dir("content-studio") / "scripts/heavy_slot.py";
  EXPECT_NE(fs::status(script).permissions() & fs::perms::owner_exec, fs::perms::none);
  log::Capture capture;
  install_common_skills(vault.path(), tallowin());
  install_edition_skills(vault.path(), tallowin());
  EXPECT_TRUE(capture.find(spdlog::level::info, "Preserving").empty());
  EXPECT_EQ(snapshot(vault.path()), first);
}

TEST(ShippedTexts, EveryEditionsSkillsAreThere) {
  for (const auto& e : edition::all()) {
    SCOPED_TRACE(e.id);
    for (auto name : edition_skills(e).skills) {
      auto s = shipped_skill(
          std::string("editions/") + std::string(e.id) + "/skills/" + std::string(name),
          std::string(name), edition_source_prefix(e));
      EXPECT_TRUE(is_engine_copy(s.skill_md, s.expected_source)) << name;
    }
  }
  EXPECT_THROW(shipped_skill("skills/none", "none", "x@"), Error);
}

}  // namespace
}  // namespace tessaly::services::vault_service
