#include "core-lib/src/services/vault_service/scaffold.h"

#include <gtest/gtest.h>

#include "core/src/error.h"
#include "core/src/log.h"
#include "tests/support/test_support.h"
#include "vault_test_support.h"

namespace tessaly::services::vault_service {
namespace {

namespace fs = std::filesystem;
using models::config::AppFeatures;
using test::snapshot;
using test::tallowin;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

AppFeatures all_on() {
  AppFeatures f;
  f.generate_rollups = f.capture_time_logs = f.time_reporting = f.claude_code = true;
  return f;
}

class Scaffold : public ::testing::Test {
 protected:
  TempDir vault;
  TempDir home;
  ScaffoldContext ctx() const {
    ScaffoldContext c{&tallowin(), "Tallowin", home.path(), home.path() / "logs",
                      default_neighbour_services(tallowin())};
    return c;
  }
  void run(const AppFeatures& f) {
    ensure_vault_structure(vault.path(), f, notes_is_symlink(vault.path()), ctx());
  }
  bool dir(const char* rel) const { return fs::is_directory(vault.path() / rel); }
};

TEST_F(Scaffold, FoldersFollowTheSwitches) {
  struct Case {
    const char* name;
    AppFeatures features;
    std::vector<const char*> present;
    std::vector<const char*> absent;
  };
  AppFeatures rollups, time_logs, reporting;
  rollups.generate_rollups = true;
  time_logs.capture_time_logs = true;
  reporting.time_reporting = true;
  const Case cases[] = {
      {"none", {}, {"Registry", "Media"}, {"Notes"}},
      {"rollups",
       rollups,
       {"Notes/.obsidian", "Notes/life/people", "Notes/life/places", "Notes/life/days",
        "Notes/life/years"},
       {"Notes/time-logs", "Notes/diary", "Notes/life/time-tracking-rollups", ".claude"}},
      {"time logs",
       time_logs,
       {"Notes/life/people", "Notes/parsed-time-logs", "Notes/time-logs"},
       {"Notes/life/days", "Notes/orientation-board.md", "Notes/todos"}},
      {"time reporting", reporting, {"Notes/life/time-tracking-rollups"}, {"Notes/life/days"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir v;
    ensure_vault_structure(v.path(), c.features, false, ctx());
    for (auto p : c.present) EXPECT_TRUE(fs::exists(v.path() / p)) << p;
    for (auto p : c.absent) EXPECT_FALSE(fs::exists(v.path() / p)) << p;
  }
  log::Capture capture;
  ensure_vault_structure(vault.path(), {}, false, ctx());
  EXPECT_EQ(capture
                .find(spdlog::level::info,
                      "(rollups=false, time_logs=false, time_reporting=false, claude_code=false)")
                .size(),
            1u);
}

TEST_F(Scaffold, FullRunProvisionsAgentsAndASecondRunChangesNothing) {
  log::Capture capture;
  run(all_on());
  EXPECT_EQ(read_file(vault.path() / "Notes/todos/inbox.md").size(), 163u);
  EXPECT_EQ(read_file(vault.path() / "Notes/orientation-board.md").size(), 237u);
  EXPECT_TRUE(dir("Notes/tallowin/maps"));
  EXPECT_TRUE(dir("Notes/tallowin/who"));
  EXPECT_TRUE(dir(".claude/skills/tallowin"));
  EXPECT_TRUE(dir(".claude/skills/growth-laws"));
  EXPECT_NE(read_file(vault.path() / "CLAUDE.md").find(".claude/skills/tallowin/SKILL.md"),
            std::string::npos);
  EXPECT_NE(read_file(vault.path() / ".claude/settings.json").find("Bash(tallowind tool:*)"),
            std::string::npos);
  // The home guard and design skills are not part of this build: said so,
  // at the levels of their failures.
  EXPECT_EQ(capture.find(spdlog::level::err, "home guard: not installed").size(), 1u);
  EXPECT_EQ(capture.find(spdlog::level::warn, "design skills: not installed").size(), 1u);

  const auto first = snapshot(vault.path());
  run(all_on());
  EXPECT_EQ(snapshot(vault.path()), first);
}

TEST_F(Scaffold, EveryEditionProvisionsItsOwnFilesOnce) {
  for (const auto& e : edition::all()) {
    SCOPED_TRACE(e.id);
    TempDir v;
    ScaffoldContext c{&e, std::string(e.display_name), home.path(), home.path() / "logs",
                      default_neighbour_services(e)};
    ensure_vault_structure(v.path(), all_on(), false, c);
    const auto claude = read_file(v.path() / "CLAUDE.md");
    EXPECT_NE(claude.find(fmt::format(".claude/skills/{}/SKILL.md", e.id)), std::string::npos);
    EXPECT_EQ(claude.find("{{"), std::string::npos);
    EXPECT_NE(read_file(v.path() / ".claude/settings.json")
                  .find(fmt::format("Bash({} tool:*)", e.engine_name)),
              std::string::npos);
    const auto first = snapshot(v.path());
    ensure_vault_structure(v.path(), all_on(), false, c);
    EXPECT_EQ(snapshot(v.path()), first);
  }
}

TEST_F(Scaffold, DeletedThingsComeBackAndEditsStay) {
  run(all_on());
  fs::remove_all(vault.path() / "Notes/life/places");
  fs::remove_all(vault.path() / "Notes/diary");
  fs::remove(vault.path() / "Notes/todos/inbox.md");
  fs::remove(vault.path() / "CLAUDE.md");
  fs::remove_all(vault.path() / ".claude/skills/growth-round");
  write_file(vault.path() / "Notes/orientation-board.md", "# My board\n");
  run(all_on());
  EXPECT_TRUE(dir("Notes/life/places"));
  EXPECT_TRUE(dir("Notes/diary"));
  EXPECT_EQ(read_file(vault.path() / "Notes/todos/inbox.md").substr(0, 8), "# Inbox\n");
  EXPECT_TRUE(fs::exists(vault.path() / "CLAUDE.md"));
  EXPECT_TRUE(fs::exists(vault.path() / ".claude/skills/growth-round/SKILL.md"));
  EXPECT_EQ(read_file(vault.path() / "Notes/orientation-board.md"), "# My board\n");
}

TEST_F(Scaffold, AFileWhereAFolderBelongsFailsTheRun) {
  write_file(vault.path() / "Notes/diary", "not a folder");
  try {
    run(all_on());
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Failed to create Notes/diary");
  }
  EXPECT_EQ(read_file(vault.path() / "Notes/diary"), "not a folder");
  EXPECT_TRUE(dir("Notes/life/people"));  // made before the failure, kept

  // The start-up logs it and goes on.
  log::Capture capture;
  EXPECT_FALSE(run_vault_scaffold(vault.path(), all_on(), ctx()));
  EXPECT_EQ(
      capture.find(spdlog::level::warn, "Folder scaffold failed: Failed to create Notes/diary")
          .size(),
      1u);
}

TEST_F(Scaffold, NotesLinks) {
  TempDir target;
  fs::create_directory_symlink(target.path(), vault.path() / "Notes");
  run(all_on());
  EXPECT_TRUE(fs::is_symlink(vault.path() / "Notes"));
  EXPECT_TRUE(fs::exists(target.path() / "todos/inbox.md"));

  // A link whose target is gone: warned about and never skipped silently.
  TempDir v;
  fs::create_directory_symlink(v.path() / "gone", v.path() / "Notes");
  ASSERT_TRUE(notes_is_symlink(v.path()));
  log::Capture capture;
  EXPECT_THROW(ensure_vault_structure(v.path(), all_on(), true, ctx()), Error);
  EXPECT_EQ(capture.find(spdlog::level::warn, "Mobile sync symlinks not supported").size(), 1u);
  EXPECT_TRUE(fs::is_symlink(v.path() / "Notes"));
}

TEST_F(Scaffold, FreshInstallNotesFolderHasTheFixedSet) {
  create_notes_folder(vault.path() / "Notes");
  for (auto p : {"Notes/life/days", "Notes/life/weeks", "Notes/life/months", "Notes/life/years",
                 "Notes/life/time-tracking-rollups", "Notes/time-logs", "Notes/todos",
                 "Notes/diary", "Notes/.obsidian"}) {
    EXPECT_TRUE(dir(p)) << p;
  }
  EXPECT_FALSE(fs::exists(vault.path() / "Notes/life/people"));
  EXPECT_FALSE(fs::exists(vault.path() / "Notes/parsed-time-logs"));
  EXPECT_TRUE(fs::exists(vault.path() / "Notes/orientation-board.md"));
  EXPECT_TRUE(fs::exists(vault.path() / "Notes/todos/inbox.md"));
}

// A neighbour that fails does not stop the scaffold; an unusable settings
// file does not either, and survives as it was.
TEST_F(Scaffold, NeighbourFailuresAndUnusableSettingsAreOnlyLogged) {
  write_file(vault.path() / ".claude/settings.json", "{ broken");
  auto c = ctx();
  c.services.is_someone_elses_vault = [](const fs::path&) { return true; };
  c.services.install_home_guard = [](const fs::path&) { throw Error("disk on fire"); };
  log::Capture capture;
  ensure_vault_structure(vault.path(), all_on(), false, c);
  EXPECT_EQ(read_file(vault.path() / ".claude/settings.json"), "{ broken");
  EXPECT_EQ(capture.find(spdlog::level::err, "home guard: disk on fire").size(), 1u);
  EXPECT_TRUE(fs::exists(vault.path() / ".claude/skills/after-close/SKILL.md"));
  EXPECT_NE(read_file(vault.path() / "CLAUDE.md").find("## This vault is someone else's"),
            std::string::npos);
}

}  // namespace
}  // namespace tessaly::services::vault_service
