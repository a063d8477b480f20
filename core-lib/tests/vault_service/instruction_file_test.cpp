#include "core-lib/src/services/vault_service/instruction_file.h"

#include <gtest/gtest.h>

#include "core-lib/src/services/vault_service/neighbours.h"
#include "core-lib/src/services/vault_service/skills.h"
#include "core/src/log.h"
#include "decisions/src/cards/someone_elses.h"
#include "decisions/src/skill_guide/app_skill_guide.h"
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

bool has(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

TEST(ClaudeMdTemplate, EveryEditionRendersWholly) {
  for (const auto& e : edition::all()) {
    SCOPED_TRACE(e.id);
    const auto text = render_claude_md(e.display_name, e);
    EXPECT_FALSE(has(text, "{{")) << text;
    EXPECT_TRUE(
        text.starts_with(fmt::format("# Claude Code Instructions — {}\n\n", e.display_name)));
    EXPECT_TRUE(
        has(text, fmt::format("**Before starting any task, read `.{}-reference.md`.**", e.id)));
    EXPECT_TRUE(has(text, "## How I like to be asked\n"));
  }
  const auto t = render_claude_md("Acme Growth", tallowin());
  for (std::string_view line :
       {"# Claude Code Instructions — Acme Growth\n",
        "This file is for your custom instructions. Edit freely — it won't be overwritten by Acme "
        "Growth app updates.\n",
        "\n---\n", "## What lives in this folder\n",
        "organic, audience, team, referrals, partner sales,", "Nothing here reaches us (Nomarin).",
        "`Notes/tallowin/`", "`growth-laws` first", "## About your product (free-form)\n",
        "<!--\n"}) {
    EXPECT_TRUE(has(t, line)) << line;
  }
}

class ClaudeMd : public ::testing::Test {
 protected:
  TempDir vault;
  fs::path claude_md() const { return vault.path() / "CLAUDE.md"; }
};

TEST_F(ClaudeMd, FreshVaultPointsAtTheBrandSkill) {
  write_file(vault.path() / ".tallowin-reference.md", "old");
  write_file(vault.path() / ".tessaly-reference.md", "old");
  install_brand_skill(vault.path(), tallowin());
  update_claude_md(vault.path(), "Tallowin", false, tallowin());
  const auto text = read_file(claude_md());
  EXPECT_TRUE(has(text, "**Before starting any task, read `.claude/skills/tallowin/SKILL.md`.**"));
  for (const auto& name : legacy_reference_files()) {
    EXPECT_FALSE(fs::exists(vault.path() / name)) << name;
    EXPECT_FALSE(has(text, name)) << name;
  }
  EXPECT_EQ(read_file(vault.path() / ".claude/skills/tallowin/references/using-the-app.md"),
            decisions::skill_guide::app_skill_guide(tallowin()));
  EXPECT_TRUE(is_engine_copy(read_file(vault.path() / ".claude/skills/tallowin/SKILL.md"),
                             "ombrevale/tallowin@"));
}

TEST_F(ClaudeMd, PersonsFileKeepsItsTextAndOnlyLinksAndSectionChange) {
  const std::string mine =
      "# My vault\n\nRead .ostrel-reference.md first.\nAlso see .ostrel-reference.md.\n";
  write_file(claude_md(), mine);
  update_claude_md(vault.path(), "Tallowin", true, tallowin());
  const auto marked = read_file(claude_md());
  EXPECT_TRUE(has(marked,
                  "Read .claude/skills/tallowin/SKILL.md first.\nAlso see "
                  ".claude/skills/tallowin/SKILL.md.\n"));
  EXPECT_TRUE(has(marked, decisions::cards::kSomeoneElsesMarker));

  // Running again changes nothing; clearing the mark takes only the section out.
  log::Capture capture;
  update_claude_md(vault.path(), "Tallowin", true, tallowin());
  EXPECT_EQ(read_file(claude_md()), marked);
  EXPECT_TRUE(capture.lines().empty());
  update_claude_md(vault.path(), "Tallowin", false, tallowin());
  EXPECT_EQ(read_file(claude_md()),
            "# My vault\n\nRead .claude/skills/tallowin/SKILL.md first.\nAlso see "
            ".claude/skills/tallowin/SKILL.md.\n");
  EXPECT_EQ(capture.find(spdlog::level::info, "CLAUDE.md: someone else's section removed").size(),
            1u);
}

// CLAUDE.md is often a link to AGENTS.md: it stays a link, and the file it
// leads to gets the change; one leading outside the vault is not ours.
TEST_F(ClaudeMd, LinksStayLinks) {
  write_file(vault.path() / "AGENTS.md", "# Agents\n\nSee .tallowin-reference.md\n");
  fs::create_symlink("AGENTS.md", claude_md());
  update_claude_md(vault.path(), "Tallowin", true, tallowin());
  EXPECT_TRUE(fs::is_symlink(claude_md()));
  const auto text = read_file(vault.path() / "AGENTS.md");
  EXPECT_TRUE(has(text, "See .claude/skills/tallowin/SKILL.md\n"));
  EXPECT_TRUE(has(text, decisions::cards::kSomeoneElsesMarker));

  TempDir outside;
  write_file(outside.path() / "CLAUDE.md", "# Shared .tallowin-reference.md\n");
  fs::remove(claude_md());
  fs::create_symlink(outside.path() / "CLAUDE.md", claude_md());
  log::Capture capture;
  update_claude_md(vault.path(), "Tallowin", true, tallowin());
  EXPECT_EQ(read_file(outside.path() / "CLAUDE.md"), "# Shared .tallowin-reference.md\n");
  EXPECT_TRUE(fs::is_symlink(claude_md()));
  EXPECT_EQ(capture.find(spdlog::level::warn, "leads outside the vault").size(), 1u);
}

TEST_F(ClaudeMd, FileThatIsNotUtf8IsLeftAlone) {
  const std::string bytes = "# Notes\xff\xfe .tallowin-reference.md\n";
  write_file(claude_md(), bytes);
  update_claude_md(vault.path(), "Tallowin", true, tallowin());
  EXPECT_EQ(read_file(claude_md()), bytes);
}

TEST_F(ClaudeMd, MissingVaultSkipsTheBrandSkill) {
  EXPECT_NO_THROW(install_brand_skill(vault.path() / "absent", tallowin()));
  EXPECT_FALSE(fs::exists(vault.path() / "absent"));
}

TEST(BrandSkills, EveryEditionShipsOneThatStaysRefreshable) {
  for (const auto& e : edition::all()) {
    SCOPED_TRACE(e.id);
    TempDir v;
    install_brand_skill(v.path(), e);
    const auto skill = v.path() / ".claude/skills" / std::string(e.id) / "SKILL.md";
    EXPECT_TRUE(is_engine_copy(read_file(skill), edition_source_prefix(e)));
    EXPECT_TRUE(
        has(read_file(skill), "**Before anything else, follow `references/using-the-app.md`**"));
  }
}

TEST(SomeoneElses, ReadsTheVaultsMark) {
  struct Case {
    const char* config;  // nullptr: no file
    bool marked;
  };
  const Case cases[] = {{R"({"someone_elses": true})", true},
                        {R"({"someone_elses": false})", false},
                        {R"({"someone_elses": "yes"})", false},
                        {R"({"other": 1})", false},
                        {"not json", false},
                        {nullptr, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config ? c.config : "no file");
    TempDir v;
    if (c.config) write_file(v.path() / ".tallowin/config.json", c.config);
    EXPECT_EQ(is_someone_elses_vault(v.path(), tallowin()), c.marked);
  }
}

}  // namespace
}  // namespace tessaly::services::vault_service
