#include "platform/src/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "test_support.h"

namespace tessaly::platform {
namespace {
namespace fs = std::filesystem;
using testing::FakeHome;
using testing::TempDir;

struct XdgCase {
  const char* name;
  std::function<std::optional<fs::path>(const EnvironmentVariables&)> get;
  const char* variable;
  const char* default_under_home;
};

const std::vector<XdgCase>& xdg_cases() {
  static const std::vector<XdgCase> cases = {
      {"roaming_app_data_dir", roaming_app_data_dir, "XDG_CONFIG_HOME", ".config"},
      {"local_app_data_dir", local_app_data_dir, "XDG_DATA_HOME", ".local/share"},
      {"cache_dir", cache_dir, "XDG_CACHE_HOME", ".cache"},
      {"state_dir", state_dir, "XDG_STATE_HOME", ".local/state"},
  };
  return cases;
}

TEST(Folders, HomeFollowsHome) {
  FakeHome home;
  EXPECT_EQ(home_dir(home.variables()), home.path());
  // The bytes are kept, UTF-8 or not.
  EXPECT_EQ(home_dir(EnvironmentVariables().set("HOME", "/home/caf\xe9")),
            fs::path("/home/caf\xe9"));
}

TEST(Folders, RelativeOrEmptyHomeFallsBackToThePasswordEntry) {
  std::optional<fs::path> from_passwd = home_dir(EnvironmentVariables());
  ASSERT_TRUE(from_passwd.has_value());  // tests run as a user with a passwd entry
  EXPECT_TRUE(from_passwd->is_absolute());
  for (const char* value : {"", "relative/home"}) {
    EXPECT_EQ(home_dir(EnvironmentVariables().set("HOME", value)), from_passwd) << "HOME=" << value;
  }
}

TEST(Folders, XdgVariablesWinWhenAbsolute) {
  FakeHome home;
  for (const auto& c : xdg_cases()) {
    EnvironmentVariables vars = home.variables();
    vars.set(c.variable, (home.path() / "custom" / c.variable).string());
    EXPECT_EQ(c.get(vars), home.path() / "custom" / c.variable) << c.name;
  }
}

TEST(Folders, UnsetEmptyOrRelativeXdgVariablesFallBackUnderHome) {
  FakeHome home;
  for (const auto& c : xdg_cases()) {
    for (std::optional<std::string> value :
         {std::optional<std::string>{}, std::optional<std::string>{""},
          std::optional<std::string>{"relative/dir"}}) {
      EnvironmentVariables vars = home.variables();
      if (value) {
        vars.set(c.variable, *value);
      } else {
        vars.unset(c.variable);
      }
      EXPECT_EQ(c.get(vars), home.path() / c.default_under_home)
          << c.name << " with " << c.variable << "=" << value.value_or("<unset>");
    }
  }
}

TEST(Folders, TempDirIsAnAbsoluteTmpdirElseTmp) {
  EXPECT_EQ(temp_dir(EnvironmentVariables().set("TMPDIR", "/var/tmp/x")), fs::path("/var/tmp/x"));
  for (const char* value : {"", "rel/tmp"}) {
    EXPECT_EQ(temp_dir(EnvironmentVariables().set("TMPDIR", value)), fs::path("/tmp")) << value;
  }
  EXPECT_EQ(temp_dir(EnvironmentVariables()), fs::path("/tmp"));
}

TEST(Folders, RuntimeDirUsesXdgRuntimeDir) {
  FakeHome home;
  EXPECT_EQ(runtime_dir(home.variables()), home.path() / ".run");
}

TEST(Folders, RuntimeDirFallbackIsAPrivateFolderUnderState) {
  FakeHome home;
  EnvironmentVariables vars = home.variables();
  vars.unset("XDG_RUNTIME_DIR");
  auto dir = runtime_dir(vars);
  ASSERT_TRUE(dir.has_value());
  EXPECT_EQ(*dir, home.path() / ".local/state/tessaly/runtime");
  struct stat st {};
  ASSERT_EQ(::stat(dir->c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  // A folder left with wider permissions is made private again.
  ASSERT_EQ(::chmod(dir->c_str(), 0755), 0);
  EXPECT_EQ(runtime_dir(vars), dir);
  ASSERT_EQ(::stat(dir->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST(Folders, RuntimeDirFallbackRefusesASymlinkPlantedInItsPlace) {
  FakeHome home;
  EnvironmentVariables vars = home.variables();
  vars.unset("XDG_RUNTIME_DIR");
  TempDir elsewhere;
  fs::create_directories(home.path() / ".local/state/tessaly");
  fs::create_directory_symlink(elsewhere.path(), home.path() / ".local/state/tessaly/runtime");
  EXPECT_THROW(runtime_dir(vars), std::runtime_error);
}

TEST(Folders, UniquePrivateDirsAreFreshAndPrivate) {
  TempDir parent;
  const fs::path a = make_unique_private_dir(parent.path(), "tessaly-");
  const fs::path b = make_unique_private_dir(parent.path(), "tessaly-");
  EXPECT_NE(a, b);
  for (const fs::path& p : {a, b}) {
    EXPECT_EQ(p.parent_path(), parent.path());
    EXPECT_EQ(p.filename().string().rfind("tessaly-", 0), 0u);
    EXPECT_EQ(fs::symlink_status(p).permissions(), fs::perms::owner_all);
  }
  EXPECT_THROW(make_unique_private_dir(parent / "missing", "x"), std::system_error);
}

}  // namespace
}  // namespace tessaly::platform
