// The start-up context made from the environment variables.
#include "core/src/environment.h"

#include <gtest/gtest.h>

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
  };
  const Row rows[] = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"/v/.tallowin", fs::path("/v/.tallowin")},
      {"/v/.tallowin/", fs::path("/v/.tallowin/")},                // normalised where it is used
      {"/v/caf\xe9/.tallowin", fs::path("/v/caf\xe9/.tallowin")},  // Latin-1, not UTF-8
  };
  for (const Row& r : rows) {
    platform::EnvironmentVariables vars;
    if (r.value) vars.set("KW_CONFIG_DIR", *r.value);
    EXPECT_EQ(make_environment(vars).config_dir, r.config_dir) << r.value.value_or("(unset)");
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

}  // namespace
}  // namespace tessaly
