// layer-check: allow os in this file (it plants a folder owned by another user)
// The engine's per-user folders and the private fallback for application state.
#include <gtest/gtest.h>
#include <unistd.h>

#include "core-lib/src/paths/folders.h"
#include "engine_home.h"
#include "platform/src/process.h"

namespace tessaly::paths {
namespace {

namespace fs = std::filesystem;

TEST(Folders, LiveUnderTheLocalDataFolder) {
  testing::EngineHome home;
  home.env.app_name = "My App";
  home.env.bundle_id = "org.example.app";
  const fs::path local = home.path() / ".local/share";
  EXPECT_EQ(cache_dir(home.env), local / "My App/Cache");
  EXPECT_EQ(logs_dir(home.env), local / "My App/Logs");
  EXPECT_EQ(app_state_dir(home.env), local / "org.example.app");
  EXPECT_EQ(cache_dir_for("/data", "My App"), fs::path("/data/My App/Cache"));
  EXPECT_EQ(logs_dir_for("", "X"), fs::path("X/Logs"));
  // Handing out a folder does not create it.
  EXPECT_FALSE(fs::exists(cache_dir(home.env)));

  // Without a local data folder: relative folders, and state in a private
  // folder under the context's temporary folder.
  home.env.local_app_data.reset();
  EXPECT_EQ(cache_dir(home.env), fs::path(".local/share/My App/Cache"));
  EXPECT_EQ(app_state_dir(home.env),
            home.path() / "tmp" / ("tessaly-" + std::to_string(platform::current_user_id())) /
                "org.example.app");
}

fs::perms mode_of(const fs::path& p) {
  return fs::symlink_status(p).permissions();
}

TEST(Folders, PrivateTempBaseIsThisUsersOwnWithMode0700) {
  testing::TempDir temp;
  const fs::path fixed = temp / ("tessaly-" + std::to_string(platform::current_user_id()));
  EXPECT_EQ(private_temp_base(temp.path()), fixed);
  EXPECT_EQ(mode_of(fixed), fs::perms::owner_all);

  // A folder left with loose bits is tightened.
  fs::permissions(fixed, fs::perms::all);
  EXPECT_EQ(private_temp_base(temp.path()), fixed);
  EXPECT_EQ(mode_of(fixed), fs::perms::owner_all);
}

// Someone else made the fixed name first (a link to their folder, or a
// folder they own): it is not used.
TEST(Folders, PrivateTempBaseRefusesWhatAnotherUserPlanted) {
  for (bool as_link : {true, false}) {
    SCOPED_TRACE(as_link ? "link" : "foreign owner");
    testing::TempDir temp;
    const fs::path fixed = temp / ("tessaly-" + std::to_string(platform::current_user_id()));
    fs::create_directories(temp / "theirs");
    if (as_link) {
      fs::create_directory_symlink(temp / "theirs", fixed);
    } else {
      fs::create_directory(fixed);
      if (platform::current_user_id() != 0 || ::chown(fixed.c_str(), 65534, 65534) != 0) {
        GTEST_SKIP() << "needs root to plant a folder of another user";
      }
    }
    fs::path base = private_temp_base(temp.path());
    EXPECT_NE(base, fixed);
    EXPECT_EQ(base.parent_path(), temp.path());
    EXPECT_EQ(mode_of(base), fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(temp / "theirs"));
  }
}

}  // namespace
}  // namespace tessaly::paths
