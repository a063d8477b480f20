#include "platform/src/shutdown_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>

#include "platform/src/process.h"

namespace tessaly::platform {
namespace {

TEST(ConsoleSignals, StandForTheConsoleEventsInListenerOrder) {
  const auto& close = console_close_signals();
  ASSERT_EQ(close.size(), 2u);
  EXPECT_EQ(close[0].signal_number, SIGHUP);
  EXPECT_EQ(close[0].name, "CTRL_CLOSE");
  EXPECT_EQ(close[1].signal_number, SIGTERM);
  EXPECT_EQ(close[1].name, "CTRL_SHUTDOWN");
  EXPECT_EQ(console_interrupt_signal().signal_number, SIGINT);
  EXPECT_EQ(console_interrupt_signal().name, "CTRL_C");
}

TEST(IgnoreBrokenPipe, WritingToAClosedPipeFailsInsteadOfEndingTheProcess) {
  ignore_broken_pipe();
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);  // layer-check: allow os (a pipe whose reader is gone)
  ::close(fds[0]);
  errno = 0;
  EXPECT_EQ(::write(fds[1], "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  ::close(fds[1]);
}

TEST(OpenProcessForWait, RefusesIdsThatNameNoProcess) {
  EXPECT_FALSE(open_process_for_wait(0));
  EXPECT_FALSE(open_process_for_wait(4294967295u));
  // Process ids stay below 2^22 on Linux.
  EXPECT_FALSE(open_process_for_wait(4194304u + 17));
  EXPECT_TRUE(open_process_for_wait(static_cast<std::uint32_t>(current_pid())));
}

TEST(WaitForProcessExit, ReturnsOnceTheProcessHasEnded) {
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  const pid_t child = ::fork();  // layer-check: allow os (a process to wait for)
  if (child == 0) {
    ::close(go[1]);
    char c;
    (void)!::read(go[0], &c, 1);
    ::_exit(0);
  }
  ::close(go[0]);
  auto handle = open_process_for_wait(static_cast<std::uint32_t>(child));
  ASSERT_TRUE(handle);
  auto waited = std::async(std::launch::async, [h = std::move(*handle)]() mutable {
    wait_for_process_exit(std::move(h));
  });
  ::close(go[1]);  // the child reads end-of-file and exits
  waited.get();
  ::waitpid(child, nullptr, 0);  // layer-check: allow os (reap the child)
}

}  // namespace
}  // namespace tessaly::platform
