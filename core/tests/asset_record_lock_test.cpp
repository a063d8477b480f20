// The record lock check: which locks a worker may ignore.
// layer-check: allow os in this file (a second process holds the lock)
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "core/src/clock.h"
#include "core/src/log.h"
#include "core/src/models/asset/record_lock.h"
#include "platform/src/process.h"
#include "platform/src/system.h"

namespace tessaly::models::asset {
namespace {

using std::chrono::seconds;
using std::chrono::system_clock;

constexpr std::int64_t kNow = 1'750'000'000;

// The id of a process that has run and been reaped.
int32_t gone_pid() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

class RecordLock : public ::testing::Test {
 protected:
  ManualClock clock_{system_clock::time_point(seconds(kNow))};
  ScopedClock scoped_{clock_};
  std::string host_ = platform::host_name();

  bool check(std::optional<std::string> lock) {
    AssetFrontmatter r;
    r.lock = std::move(lock);
    return check_record_lock(r);
  }
  static std::string at(std::int64_t secs_ago) { return std::to_string(kNow - secs_ago); }
};

TEST_F(RecordLock, Verdicts) {
  const std::string me = std::to_string(platform::current_pid());
  const std::string alive = std::to_string(getppid());
  const std::string gone = std::to_string(gone_pid());
  struct Case {
    std::string lock;
    bool ignorable;
  };
  const Case cases[] = {
      {"", false},
      {"nohost", false},
      {host_ + ":" + gone, false},  // two parts only
      {host_ + ":" + me + ":" + at(99999), false},
      {"elsewhere:" + me + ":" + at(99999), false},
      {host_ + ":" + alive + ":" + at(99999), false},
      {host_ + ":" + gone + ":" + at(0), true},
      {host_ + ":" + gone + ":x:y:z", true},  // judged on the first three parts
      {host_ + ":0:" + at(0), true},
      {"elsewhere:" + alive + ":" + at(3600), false},
      {"elsewhere:" + alive + ":" + at(3601), true},
      {"elsewhere:" + alive + ":" + at(-500), false},  // taken in the future
      {"elsewhere:" + alive + ":abc", false},
      {"elsewhere:" + alive + ":+" + at(7200), true},
      {"elsewhere:" + alive + ": " + at(7200), false},
      {host_ + ":-5:" + at(7200), true},  // no pid here: judged by age
      {host_ + ":abc:" + at(60), false},
      {"elsewhere:1:-9223372036854775808", true},
      {"elsewhere:" + alive + ":+-" + at(-7200), false},  // one sign at most
      {"elsewhere:" + alive + ":-", false},
      {host_ + ":+" + gone + ":" + at(0), true},
      {host_ + ":1:" + at(99999), false},  // a process of another user still runs
      {"unknown:" + alive + ":" + at(3601), host_ != "unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lock);
    EXPECT_EQ(check(c.lock), c.ignorable);
  }
  EXPECT_FALSE(check(std::nullopt));
}

TEST_F(RecordLock, HostsCompareCaseSensitively) {
  std::string other = host_;
  for (char& c : other) c = static_cast<char>(std::isupper(c) ? std::tolower(c) : std::toupper(c));
  if (other == host_) GTEST_SKIP() << "host name has no letters";
  // Another computer with a live-looking pid: only age decides.
  EXPECT_FALSE(check(other + ":" + std::to_string(gone_pid()) + ":" + at(10)));
}

TEST_F(RecordLock, LogsWhyALockIsIgnored) {
  log::Capture cap;
  const std::string gone = std::to_string(gone_pid());
  const std::string lock = host_ + ":" + gone + ":" + at(5);
  ASSERT_TRUE(check(lock));
  EXPECT_EQ(cap.find(spdlog::level::warn, "Lock holder pid " + gone +
                                              " is no longer running (this host): " + lock +
                                              ". Ignoring lock.")
                .size(),
            1u);
  const std::string foreign = "elsewhere:12:" + at(3601);
  ASSERT_TRUE(check(foreign));
  EXPECT_EQ(cap.find(spdlog::level::warn,
                     "Lock is stale (3601s old, foreign host): " + foreign + ". Ignoring lock.")
                .size(),
            1u);
  EXPECT_FALSE(check("elsewhere:12:" + at(10)));
  EXPECT_EQ(cap.lines().size(), 2u);
}

TEST_F(RecordLock, NewLockIsHeldByThisProcess) {
  const std::string lock = new_record_lock();
  EXPECT_EQ(lock, host_ + ":" + std::to_string(platform::current_pid()) + ":" + at(0));
  EXPECT_FALSE(check(lock));
}

}  // namespace
}  // namespace tessaly::models::asset
