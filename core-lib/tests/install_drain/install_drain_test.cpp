#include "core-lib/src/install_drain/install_drain.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core-lib/src/paths/app_name.h"
#include "core/src/clock.h"
#include "core/src/edition.h"
#include "core/src/error.h"
#include "core/src/log.h"
#include "engine_home.h"
#include "platform/src/process.h"

namespace tessaly::install_drain {
namespace {

namespace stdfs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

constexpr std::int64_t kNow = 1'700'000'000;

bool always_running(std::int32_t) {
  return true;
}
bool never_running(std::int32_t) {
  return false;
}

void set_mtime(const stdfs::path& p, std::int64_t unix_seconds) {
  const std::chrono::sys_seconds sys{std::chrono::seconds(unix_seconds)};
  stdfs::last_write_time(p, std::chrono::file_clock::from_sys(sys));
}

// A support folder with an install-pending marker of the given text.
struct Support {
  TempDir dir;
  explicit Support(const std::string& marker = "") {
    if (!marker.empty()) write_file(pending(), marker);
  }
  stdfs::path pending() const { return dir / "install-pending"; }
  stdfs::path now_file() const { return dir / "install-now"; }
  std::optional<InstallPending> read(std::int64_t now = kNow) const {
    return read_install_pending(dir.path(), now, always_running);
  }
};

TEST(InstallDrain, NothingPendingWithoutAMarker) {
  Support s;
  EXPECT_FALSE(s.read());
  EXPECT_FALSE(drain_install_pending(s.dir.path(), kNow, always_running));
}

TEST(InstallDrain, ReadsTheMarkersLines) {
  struct Row {
    const char* name;
    std::string text;
    std::int64_t at;
    std::optional<std::string> build;
  };
  const auto at = std::to_string(kNow - 100);
  const std::vector<Row> rows = {
      {"clean", "pid 1\nat " + at + "\nbuild 2.4.1\n", kNow - 100, "2.4.1"},
      {"windows line ends and blanks", "  pid 1\r\n\tat " + at + "  \r\n build 2.4.1 \r\n",
       kNow - 100, "2.4.1"},
      {"first line per prefix decides", "at " + at + "\nat 5\nbuild a\nbuild b\n", kNow - 100, "a"},
      {"build with only blanks after it", "at " + at + "\nbuild    \n", kNow - 100, std::nullopt},
      {"explicit plus sign", "at +" + at + "\n", kNow - 100, std::nullopt},
      {"unknown lines are ignored", "hello\nat " + at + "\nversion 3\n", kNow - 100, std::nullopt},
  };
  for (const auto& row : rows) {
    Support s(row.text);
    auto got = s.read();
    ASSERT_TRUE(got) << row.name;
    EXPECT_EQ(got->at, row.at) << row.name;
    EXPECT_EQ(got->build, row.build) << row.name;
    EXPECT_FALSE(got->install_now_requested) << row.name;
  }
}

TEST(InstallDrain, WithoutAUsableAtLineTheModificationTimeCounts) {
  for (const std::string text : {"build 7\n", "at soon\n", "at 12x\n", "at +-5\n", "at\n"}) {
    Support s(text);
    set_mtime(s.pending(), kNow - 50);
    auto got = s.read();
    ASSERT_TRUE(got) << text;
    EXPECT_EQ(got->at, kNow - 50) << text;
  }
}

TEST(InstallDrain, AMarkerHoldsForThreeHours) {
  struct Row {
    std::int64_t age;
    bool pending;
  };
  for (const auto& row :
       std::vector<Row>{{0, true}, {10'799, true}, {10'800, false}, {-30, true}}) {
    Support s("at " + std::to_string(kNow - row.age) + "\n");
    EXPECT_EQ(drain_install_pending(s.dir.path(), kNow, always_running), row.pending) << row.age;
    EXPECT_EQ(s.read().has_value(), row.pending) << row.age;
    EXPECT_TRUE(stdfs::exists(s.pending()));  // an old marker is ignored, not removed
  }
  // Age from the modification time when the marker has no "at " line.
  Support old("build 1\n");
  set_mtime(old.pending(), kNow - 10'800);
  EXPECT_FALSE(old.read());
}

TEST(InstallDrain, AMarkerLeftByAnInstallerThatIsGoneIsRemoved) {
  log::Capture logs;
  Support s("pid 4242\nat " + std::to_string(kNow) + "\n");
  EXPECT_FALSE(read_install_pending(s.dir.path(), kNow, never_running));
  EXPECT_FALSE(stdfs::exists(s.pending()));
  EXPECT_EQ(logs.find(spdlog::level::info,
                      "install-drain: removed install-pending left by installer pid 4242, that "
                      "no longer runs; background work starts")
                .size(),
            1u);

  // A running installer keeps its marker; the real probe sees this process.
  Support live("pid " + std::to_string(platform::current_pid()) + "\nat " + std::to_string(kNow) +
               "\n");
  EXPECT_TRUE(read_install_pending(live.dir.path(), kNow));
  EXPECT_TRUE(stdfs::exists(live.pending()));
}

TEST(InstallDrain, AnInstallNowPressCountsForTenMinutesAfterTheMarker) {
  struct Row {
    const char* name;
    std::int64_t marker_at;
    std::optional<std::string> install_now;
    bool requested;
  };
  auto stamp = [](std::int64_t t) { return "at " + std::to_string(t) + "\n"; };
  const std::int64_t old = kNow - 1000;
  const std::vector<Row> rows = {
      {"599 seconds ago", old, stamp(kNow - 599), true},
      {"600 seconds ago", old, stamp(kNow - 600), false},
      {"60 seconds ahead", old, stamp(kNow + 60), true},
      {"61 seconds ahead", old, stamp(kNow + 61), false},
      {"at the marker's own time", kNow - 100, stamp(kNow - 100), true},
      {"before the marker's time", kNow - 100, stamp(kNow - 101), false},
      {"windows line end", old, "at " + std::to_string(kNow - 5) + "\r\n", true},
      {"malformed", old, std::string("at later\n"), false},
      {"empty", old, std::string(""), false},
      {"absent", old, std::nullopt, false},
  };
  for (const auto& row : rows) {
    Support s(stamp(row.marker_at));
    if (row.install_now) write_file(s.now_file(), *row.install_now);
    auto got = s.read();
    ASSERT_TRUE(got) << row.name;
    EXPECT_EQ(got->install_now_requested, row.requested) << row.name;
  }
}

TEST(InstallDrain, TheMarkersModificationTimeDoesNotOutdateAPress) {
  // Without an "at " line only the ten minutes count, even when the marker
  // was touched after the press.
  Support s("build 3\n");
  set_mtime(s.pending(), kNow - 10);
  write_file(s.now_file(), "at " + std::to_string(kNow - 100) + "\n");
  auto got = s.read();
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->install_now_requested);
}

TEST(InstallDrain, InstallNowWritesTheRequestOnlyWhileAnInstallIsPending) {
  ManualClock clock{std::chrono::system_clock::time_point(std::chrono::seconds(kNow))};
  ScopedClock use(clock);
  log::Capture logs;

  Support none;
  EXPECT_FALSE(request_install_now(none.dir.path()));
  EXPECT_FALSE(stdfs::exists(none.now_file()));

  Support s("at " + std::to_string(kNow - 20) + "\nbuild 9\n");
  EXPECT_TRUE(request_install_now(s.dir.path()));
  EXPECT_EQ(read_file(s.now_file()), "at " + std::to_string(kNow) + "\n");
  auto status = install_status(s.dir.path());
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->install_now_requested);

  clock.advance(std::chrono::seconds(30));
  EXPECT_TRUE(request_install_now(s.dir.path()));
  EXPECT_EQ(read_file(s.now_file()), "at " + std::to_string(kNow + 30) + "\n");
  EXPECT_EQ(logs.find(spdlog::level::info,
                      "install-drain: Install now pressed; install-now asks the installer to stop "
                      "waiting")
                .size(),
            2u);
  // Nothing but the request is left in the folder.
  int files = 0;
  for ([[maybe_unused]] const auto& e : stdfs::directory_iterator(s.dir.path())) ++files;
  EXPECT_EQ(files, 2);
}

TEST(InstallDrain, WithoutASupportFolderNothingIsPendingAndInstallNowFails) {
  EXPECT_FALSE(install_status(std::nullopt));
  try {
    request_install_now(std::nullopt);
    FAIL() << "expected an error";
  } catch (const Error& e) {
    EXPECT_EQ(e.chain(), "no support folder");
  }
  EXPECT_EQ(install_now_reply(std::nullopt),
            (nlohmann::json{{"ok", false}, {"error", "no support folder"}}));
}

TEST(InstallDrain, AWriteFailureIsReportedNotThrownByTheRoute) {
  ManualClock clock{std::chrono::system_clock::time_point(std::chrono::seconds(kNow))};
  ScopedClock use(clock);
  Support s("at " + std::to_string(kNow) + "\n");
  stdfs::create_directory(s.now_file());  // a folder where the file must go
  auto reply = install_now_reply(s.dir.path());
  EXPECT_EQ(reply["ok"], false);
  EXPECT_FALSE(reply["error"].get<std::string>().empty());
}

TEST(InstallDrain, RouteReplies) {
  EXPECT_EQ(install_pending_reply(std::nullopt), (nlohmann::json{{"pending", false}}));
  EXPECT_EQ(
      install_pending_reply(InstallPending{5, std::nullopt, false}),
      (nlohmann::json{
          {"pending", true}, {"at", 5}, {"build", nullptr}, {"install_now_requested", false}}));
  EXPECT_EQ(install_pending_reply(InstallPending{5, "2.0", true}),
            (nlohmann::json{
                {"pending", true}, {"at", 5}, {"build", "2.0"}, {"install_now_requested", true}}));
}

TEST(InstallDrain, TheSupportFolderIsTheEditionsFolderUnderLocalAppData) {
  testing::EngineHome home;
  home.env.app_name = "Something Else";
  EXPECT_EQ(paths::support_folder(home.env),
            home.path() / ".local/share" / std::string(edition::current().display_name));
}

}  // namespace
}  // namespace tessaly::install_drain
