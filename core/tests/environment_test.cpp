// The start-up context made from the environment variables.
#include "core/src/environment.h"

#include <gtest/gtest.h>

#include "core/src/clock.h"
#include "core/src/edition.h"
#include "platform/src/system.h"
#include "test_support.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

TEST(Environment, ConfigFolderKeepsItsBytes) {
  struct Row {
    std::optional<std::string> value;
    std::optional<fs::path> config_dir;
    bool set;
  };
  const Row rows[] = {
      {std::nullopt, std::nullopt, false},
      {"", std::nullopt, true},  // present though empty: still not the default port
      {"/v/.tallowin", fs::path("/v/.tallowin"), true},
      {"/v/.tallowin/", fs::path("/v/.tallowin/"), true},  // normalised where it is used
      {"/v/caf\xe9/.tallowin", fs::path("/v/caf\xe9/.tallowin"), true},  // Latin-1, not UTF-8
  };
  for (const Row& r : rows) {
    platform::EnvironmentVariables vars;
    if (r.value) vars.set("KW_CONFIG_DIR", *r.value);
    const Environment env = make_environment(vars);
    EXPECT_EQ(env.config_dir, r.config_dir) << r.value.value_or("(unset)");
    EXPECT_EQ(env.config_dir_set, r.set) << r.value.value_or("(unset)");
  }
}

TEST(Environment, NamesFallBackToTheEditionsUnlessUsable) {
  const auto& ed = edition::current();
  struct Row {
    std::optional<std::string> value;
    bool used;  // kept as given; else the edition's
  };
  const Row rows[] = {
      {std::nullopt, false}, {"", false}, {"  Spaced  ", true}, {"Mine", true}, {"bad\xff", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.value.value_or("(unset)"));
    platform::EnvironmentVariables vars;
    if (r.value) vars.set("TESSALY_APP_NAME", *r.value).set("TESSALY_BUNDLE_ID", *r.value);
    const Environment env = make_environment(vars);
    EXPECT_EQ(env.app_name, r.used ? *r.value : std::string(ed.display_name));
    EXPECT_EQ(env.bundle_id, r.used ? *r.value : std::string(ed.bundle_id));
  }
}

TEST(Environment, UserNameFromUserElseLogname) {
  struct Row {
    std::optional<std::string> user, logname;
    std::optional<std::string> expected;
  };
  const Row rows[] = {
      {std::nullopt, std::nullopt, std::nullopt},
      {"ana", "bo", "ana"},
      {std::nullopt, "bo", "bo"},
      {"", "bo", "bo"},  // an empty USER names nobody
      {"", "", std::nullopt},
      {"Ana Mar\xed"
       "a",
       std::nullopt,
       "Ana Mar\xed"
       "a"},  // kept as given
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.user.value_or("(unset)") + " / " + r.logname.value_or("(unset)"));
    platform::EnvironmentVariables vars;
    if (r.user) vars.set("USER", *r.user);
    if (r.logname) vars.set("LOGNAME", *r.logname);
    EXPECT_EQ(make_environment(vars).user_name, r.expected);
  }
}

TEST(Environment, FoldersFlagsAndMachine) {
  testing::FakeHome home;
  platform::EnvironmentVariables vars = home.variables();
  vars.set("PATH", "/usr/bin:/bin").set("KW_UNATTENDED_SESSION", "1");
  Environment env = make_environment(vars);
  EXPECT_EQ(env.home, home.path());
  EXPECT_EQ(env.roaming_app_data, home / ".config");
  EXPECT_EQ(env.local_app_data, home / ".local/share");
  EXPECT_EQ(env.temp_dir, home / "tmp");
  EXPECT_EQ(env.path, "/usr/bin:/bin");
  EXPECT_TRUE(env.unattended_session);
  EXPECT_EQ(env.machine, platform::machine_name());

  vars.set("KW_UNATTENDED_SESSION", "").set("TMPDIR", "relative").unset("PATH");
  env = make_environment(vars);
  EXPECT_FALSE(env.unattended_session);
  EXPECT_EQ(env.temp_dir, fs::path("/tmp"));
  EXPECT_EQ(env.path, "");
}

TEST(Environment, TestClockFileMovesTheProcessClockByItsSeconds) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "clock";
  platform::EnvironmentVariables vars;
  vars.set("KW_TEST_CLOCK_FILE", file.string());
  const Environment env = make_environment(vars);
  ASSERT_EQ(env.test_clock_file, file);

  const FileOffsetClock clock(*env.test_clock_file);
  const auto within = [](auto a, auto b) { return a - b < std::chrono::seconds(5); };
  // No file yet, then a number, then text that is not one: 0, 3600, 0.
  EXPECT_TRUE(within(clock.now(), std::chrono::system_clock::now()));
  testing::write_file(file, "3600\n");
  const auto moved = clock.steady_now() - std::chrono::steady_clock::now();
  EXPECT_GE(moved, std::chrono::seconds(3599));
  EXPECT_LE(moved, std::chrono::seconds(3601));
  testing::write_file(file, "soon");
  EXPECT_TRUE(within(clock.steady_now(), std::chrono::steady_clock::now()));
}

}  // namespace
}  // namespace tessaly
