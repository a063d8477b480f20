#include "platform/src/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace tessaly::platform {
namespace {

// Forks a child that exits at once and waits until it has exited, without
// reaping it: it stays a zombie until reap() is called.
class ExitedChild {
 public:
  ExitedChild() {
    pid_ = ::fork();
    if (pid_ == 0) ::_exit(0);
    siginfo_t info{};
    EXPECT_EQ(::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT), 0);
  }
  ~ExitedChild() { reap(); }
  void reap() {
    if (pid_ > 0 && !reaped_) ::waitpid(pid_, nullptr, 0);
    reaped_ = true;
  }
  int32_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

TEST(IsPidRunning, LiveProcesses) {
  EXPECT_TRUE(is_pid_running(current_pid()));
  EXPECT_EQ(current_pid(), static_cast<int32_t>(::getpid()));
  EXPECT_TRUE(is_pid_running(1));  // init of this machine or container
}

TEST(CurrentExecutable, IsThisTestProgram) {
  auto exe = current_executable();
  ASSERT_TRUE(exe);
  EXPECT_TRUE(exe->is_absolute());
  EXPECT_EQ(exe->filename(), "platform_tests");
}

TEST(IsPidRunning, ImpossibleIdsAreNotRunning) {
  for (int32_t pid : {0, -1, -12345, INT32_MIN}) EXPECT_FALSE(is_pid_running(pid)) << pid;
}

TEST(IsPidRunning, ZombieCountsAsGone) {
  ExitedChild child;
  ASSERT_GT(child.pid(), 0);
  EXPECT_FALSE(is_pid_running(child.pid()));
}

TEST(IsPidRunning, ReapedChildIsGone) {
  ExitedChild child;
  ASSERT_GT(child.pid(), 0);
  child.reap();
  EXPECT_FALSE(is_pid_running(child.pid()));
}

TEST(Process, CurrentUserIsTheEffectiveUser) {
  EXPECT_EQ(current_user_id(), static_cast<uint32_t>(::geteuid()));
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
}  // namespace tessaly::platform
