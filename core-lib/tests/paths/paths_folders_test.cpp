// The engine's per-user folders and the private fallback for application state.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core-lib/src/paths/app_name.h"
#include "core-lib/src/paths/folders.h"
#include "test_support.h"

namespace tessaly::paths {
namespace {

namespace fs = std::filesystem;

TEST(Folders, LiveUnderTheLocalDataFolder) {
  testing::FakeHome home;
  const fs::path local = home.path() / ".local/share";
  EXPECT_EQ(home_dir(), home.path().string());
  EXPECT_EQ(cache_dir(), local / app_name() / "Cache");
  EXPECT_EQ(logs_dir(), local / app_name() / "Logs");
  EXPECT_EQ(app_state_dir(), local / bundle_id());
  EXPECT_EQ(cache_dir_for("/data", "My App"), fs::path("/data/My App/Cache"));
  EXPECT_EQ(logs_dir_for("", "X"), fs::path("X/Logs"));
  // Handing out a folder does not create it.
  EXPECT_FALSE(fs::exists(cache_dir()));
}

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST(Folders, PrivateTempBaseIsThisUsersOwnWithMode0700) {
  testing::TempDir temp;
  const fs::path fixed = temp / ("tessaly-" + std::to_string(::geteuid()));
  EXPECT_EQ(private_temp_base(temp.path()), fixed);
  EXPECT_EQ(mode_of(fixed), 0700u);

  // A folder left with loose bits is tightened.
  fs::permissions(fixed, fs::perms::all);
  EXPECT_EQ(private_temp_base(temp.path()), fixed);
  EXPECT_EQ(mode_of(fixed), 0700u);
}

// Someone else made the fixed name first (a link to their folder, or a
// folder they own): it is not used.
TEST(Folders, PrivateTempBaseRefusesWhatAnotherUserPlanted) {
  for (bool as_link : {true, false}) {
    SCOPED_TRACE(as_link ? "link" : "foreign owner");
    testing::TempDir temp;
    const fs::path fixed = temp / ("tessaly-" + std::to_string(::geteuid()));
    fs::create_directories(temp / "theirs");
    if (as_link) {
      fs::create_directory_symlink(temp / "theirs", fixed);
    } else {
      fs::create_directory(fixed);
      if (::geteuid() != 0 || ::chown(fixed.c_str(), 65534, 65534) != 0) {
        GTEST_SKIP() << "needs root to plant a folder of another user";
      }
    }
    fs::path base = private_temp_base(temp.path());
    EXPECT_NE(base, fixed);
    EXPECT_EQ(base.parent_path(), temp.path());
    EXPECT_EQ(mode_of(base), 0700u);
    EXPECT_TRUE(fs::is_empty(temp / "theirs"));
  }
}

}  // namespace
}  // namespace tessaly::paths
