// Application name, support folder, the git probe and pipe draining.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "core-lib/src/paths/app_name.h"
#include "core/src/edition.h"
#include "test_support.h"

namespace tessaly::paths {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

void write_program(const fs::path& p, const std::string& script) {
  write_file(p, script);
  fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

TEST(AppName, EnvironmentValueOrTheFallback) {
  struct Row {
    const char* value;
    std::string expected;
  };
  for (const Row& row :
       {Row{nullptr, "Tallowin"}, Row{"", "Tallowin"}, Row{"  Spaced  ", "  Spaced  "},
        Row{"Mine", "Mine"}, Row{"bad\xff", "Tallowin"}}) {
    SCOPED_TRACE(row.value ? row.value : "(unset)");
    EXPECT_EQ(env_or(row.value, "Tallowin"), row.expected);
  }
  // Fixed for the process: a later change of the environment is not seen.
  const std::string first = app_name();
  testing::ScopedEnv later("TESSALY_APP_NAME", "Changed");
  EXPECT_EQ(app_name(), first);
}

TEST(AppName, SupportFolderKeepsTheEditionNameAndNeedsALocalDataFolder) {
  testing::FakeHome home;
  testing::ScopedEnv name("TESSALY_APP_NAME", "Other");
  EXPECT_EQ(support_folder(),
            home.path() / ".local/share" / std::string(edition::current().display_name));

  testing::ScopedEnv no_home("HOME", std::nullopt);
  testing::ScopedEnv no_data("XDG_DATA_HOME", std::nullopt);
  // The password entry may still give a home folder; when it does, the
  // folder is under it, never relative.
  if (auto folder = support_folder()) {
    EXPECT_TRUE(folder->is_absolute());
  }
  // The tests' user (root) always has a password entry, so the case of no
  // local data folder at all needs a user without one.
  if (::geteuid() == 0) {
    ASSERT_EQ(::seteuid(54321), 0);
    const auto none = support_folder();
    ASSERT_EQ(::seteuid(0), 0);
    EXPECT_EQ(none, std::nullopt);
  }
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
}

TEST(DrainPipe, ReadsMoreThanAPipeHoldsToTheEnd) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string payload(1 << 20, 'x');
  std::thread writer([&] {
    std::size_t done = 0;
    while (done < payload.size()) {
      ssize_t n = ::write(fds[1], payload.data() + done, payload.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fds[1]);
  });
  std::string got = drain_pipe(fds[0]);
  writer.join();
  EXPECT_EQ(got.size(), payload.size());
  // The read end was closed by the drain.
  EXPECT_EQ(::fcntl(fds[0], F_GETFD), -1);
}

}  // namespace
}  // namespace tessaly::paths
