#include "platform/src/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "test_support.h"

namespace tessaly::platform {
namespace {
namespace fs = std::filesystem;
using testing::FakeHome;
using testing::ScopedEnv;
using testing::TempDir;

struct XdgCase {
  const char* name;
  std::function<std::optional<fs::path>()> get;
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

TEST(Folders, HomeAndProfileFollowHome) {
  FakeHome home;
  EXPECT_EQ(home_dir(), home.path());
  EXPECT_EQ(profile_dir(), home.path());
}

TEST(Folders, RelativeOrEmptyHomeFallsBackToThePasswordEntry) {
  FakeHome home;
  std::optional<fs::path> from_passwd;
  {
    ScopedEnv unset("HOME", std::nullopt);
    from_passwd = home_dir();
  }
  ASSERT_TRUE(from_passwd.has_value());  // tests run as a user with a passwd entry
  EXPECT_TRUE(from_passwd->is_absolute());
  for (const char* value : {"", "relative/home"}) {
    ScopedEnv odd("HOME", value);
    EXPECT_EQ(home_dir(), from_passwd) << "HOME=" << value;
  }
}

TEST(Folders, XdgVariablesWinWhenAbsolute) {
  FakeHome home;
  for (const auto& c : xdg_cases()) {
    ScopedEnv set(c.variable, (home.path() / "custom" / c.variable).string());
    EXPECT_EQ(c.get(), home.path() / "custom" / c.variable) << c.name;
  }
}

TEST(Folders, UnsetEmptyOrRelativeXdgVariablesFallBackUnderHome) {
  FakeHome home;
  for (const auto& c : xdg_cases()) {
    for (std::optional<std::string> value :
         {std::optional<std::string>{}, std::optional<std::string>{""},
          std::optional<std::string>{"relative/dir"}}) {
      ScopedEnv set(c.variable, value);
      EXPECT_EQ(c.get(), home.path() / c.default_under_home)
          << c.name << " with " << c.variable << "=" << value.value_or("<unset>");
    }
  }
}

TEST(Folders, RuntimeDirUsesXdgRuntimeDir) {
  FakeHome home;
  EXPECT_EQ(runtime_dir(), home.path() / ".run");
}

TEST(Folders, RuntimeDirFallbackIsAPrivateFolderUnderState) {
  FakeHome home;
  ScopedEnv unset("XDG_RUNTIME_DIR", std::nullopt);
  auto dir = runtime_dir();
  ASSERT_TRUE(dir.has_value());
  EXPECT_EQ(*dir, home.path() / ".local/state/tessaly/runtime");
  struct stat st {};
  ASSERT_EQ(::stat(dir->c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  // A folder left with wider permissions is made private again.
  ASSERT_EQ(::chmod(dir->c_str(), 0755), 0);
  EXPECT_EQ(runtime_dir(), dir);
  ASSERT_EQ(::stat(dir->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST(Folders, RuntimeDirFallbackRefusesASymlinkPlantedInItsPlace) {
  FakeHome home;
  ScopedEnv unset("XDG_RUNTIME_DIR", std::nullopt);
  TempDir elsewhere;
  fs::create_directories(home.path() / ".local/state/tessaly");
  fs::create_directory_symlink(elsewhere.path(), home.path() / ".local/state/tessaly/runtime");
  EXPECT_THROW(runtime_dir(), std::runtime_error);
}

}  // namespace
}  // namespace tessaly::platform
