// The support folder and the git probe.
#include <gtest/gtest.h>

#include "core-lib/src/paths/app_name.h"
#include "core/src/edition.h"
#include "engine_home.h"

namespace tessaly::paths {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

void write_program(const fs::path& p, const std::string& script) {
  write_file(p, script);
  fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

TEST(AppName, SupportFolderKeepsTheEditionNameAndNeedsALocalDataFolder) {
  testing::EngineHome home;
  home.env.app_name = "Other";
  EXPECT_EQ(support_folder(home.env),
            home.path() / ".local/share" / std::string(edition::current().display_name));
  home.env.local_app_data.reset();
  EXPECT_EQ(support_folder(home.env), std::nullopt);
}

// A "git" planted in the working folder, or reachable through an empty or
// relative PATH entry, is never run.
TEST(GitProbe, OnlyAbsolutePathEntriesAreSearched) {
  testing::TempDir dir;
  write_program(dir / "cwd/git", "#!/bin/sh\nexit 0\n");
  write_program(dir / "bin/git", "#!/bin/sh\nexit 0\n");
  const std::string bin = (dir / "bin").string();
  const fs::path old_cwd = fs::current_path();
  fs::current_path(dir / "cwd");

  EXPECT_EQ(find_on_path("git", ""), std::nullopt);
  EXPECT_EQ(find_on_path("git", ":.:cwd"), std::nullopt);
  EXPECT_EQ(find_on_path("git", "::.:" + bin), fs::path(bin) / "git");
  EXPECT_EQ(probe_git("."), std::nullopt);
  EXPECT_EQ(probe_git(":"), std::nullopt);
  fs::current_path(old_cwd);
}

TEST(GitProbe, TheVersionQueryMustSucceed) {
  testing::TempDir dir;
  write_program(dir / "good/git", "#!/bin/sh\n[ \"$1\" = --version ] || exit 3\necho v\nexit 0\n");
  write_program(dir / "bad/git", "#!/bin/sh\nexit 1\n");
  write_file(dir / "plain/git", "not executable");
  fs::create_directories(dir / "folder/git");

  EXPECT_EQ(probe_git((dir / "good").string()), dir / "good/git");
  EXPECT_EQ(probe_git((dir / "bad").string()), std::nullopt);
  EXPECT_EQ(probe_git((dir / "plain").string()), std::nullopt);
  EXPECT_EQ(probe_git((dir / "folder").string() + ":" + (dir / "good").string()), dir / "good/git");

  // git_program probes the context's PATH.
  testing::EngineHome home;
  home.env.path = (dir / "good").string();
  EXPECT_EQ(git_program(home.env), dir / "good/git");
  home.env.path = (dir / "bad").string();
  EXPECT_EQ(git_program(home.env), std::nullopt);
}

}  // namespace
}  // namespace tessaly::paths
