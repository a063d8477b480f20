// Removing the temporary files that interrupted atomic writes left in the
// vault: only ours, only old ones, never through a link.
#include "core-lib/src/notes/stale_temporaries.h"

#include <gtest/gtest.h>

#include "core/src/clock.h"
#include "core/src/log.h"
#include "tests/support/test_support.h"

namespace tessaly::notes {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::write_file;

class StaleTemporarySweepTest : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  fs::path vault_ = dir_ / "vault";
  fs::path outside_ = dir_ / "outside";
  std::chrono::system_clock::time_point now_ =
      std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());

  fs::path file(const fs::path& p, std::chrono::seconds age) {
    write_file(p, "x");
    fs::last_write_time(p, std::chrono::file_clock::from_sys(now_ - age));
    return p;
  }
};

TEST_F(StaleTemporarySweepTest, RemovesOnlyOurOldTemporaries) {
  const auto stale = file(vault_ / "Notes/a.md.k3j9x2m1.tmp", 2h);
  const auto deep = file(vault_ / "Notes/2026/03/b.json.0a1b2c3d.tmp", 30h);
  const auto just_old = file(vault_ / "c.md.q1w2e3r4.tmp", 1h);
  const std::vector<fs::path> kept = {
      file(vault_ / "Notes/in-flight.md.8f2k1z0q.tmp", 59min),
      file(vault_ / "notes.tmp", 48h),
      file(vault_ / "report.final.tmp", 48h),
      file(vault_ / "notes.personal.tmp", 48h),
      file(vault_ / ".tmp/args-s1.json", 48h),
      file(vault_ / ".git/objects/x.md.a1b2c3d4.tmp", 48h),
      file(vault_ / "Notes/a.md", 48h),
  };
  // A folder named like a temporary is no file of ours.
  fs::create_directories(vault_ / "d.md.m1n2b3v4.tmp");
  // Links, to a folder and to a file outside, whatever their names say.
  const auto outside_temp = file(outside_ / "e.md.p0o9i8u7.tmp", 48h);
  fs::create_directory_symlink(outside_, vault_ / "linked");
  fs::create_symlink(outside_temp, vault_ / "link.md.z9y8x7w6.tmp");

  auto sweep = remove_stale_temporaries(vault_, now_);
  EXPECT_EQ(sweep.removed, (std::vector<fs::path>{deep, stale, just_old}));
  EXPECT_TRUE(sweep.failed.empty());
  for (const auto& p : {stale, deep, just_old}) EXPECT_FALSE(fs::exists(p)) << p;
  for (const auto& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
  EXPECT_TRUE(fs::is_directory(vault_ / "d.md.m1n2b3v4.tmp"));
  EXPECT_TRUE(fs::exists(outside_temp));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(vault_ / "link.md.z9y8x7w6.tmp")));

  // Nothing is left to remove the second time.
  EXPECT_TRUE(remove_stale_temporaries(vault_, now_).removed.empty());
  EXPECT_TRUE(remove_stale_temporaries(dir_ / "absent", now_).removed.empty());
}

TEST_F(StaleTemporarySweepTest, StartUpUsesTheClockAndLogsOneLine) {
  ManualClock clock(now_);
  ScopedClock scoped(clock);
  const auto stale = file(vault_ / "a.md.k3j9x2m1.tmp", 90min);
  const auto fresh = file(vault_ / "b.md.k3j9x2m2.tmp", 0s);

  log::Capture capture;
  EXPECT_EQ(clean_stale_temporaries(vault_), std::vector<fs::path>{stale});
  EXPECT_TRUE(fs::exists(fresh));
  EXPECT_EQ(capture.find(spdlog::level::info, "Removed 1 stale temporary file").size(), 1u);

  // An hour later the temporary that was in flight is stale too.
  clock.advance(1h);
  EXPECT_EQ(clean_stale_temporaries(vault_), std::vector<fs::path>{fresh});
}

}  // namespace
}  // namespace tessaly::notes
