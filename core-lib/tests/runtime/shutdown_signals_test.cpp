// Signals go to a forked child that listens, never to the test program.
// layer-check: allow os in this file (forks a listening child and signals it)
#include "core-lib/src/runtime/shutdown_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace tessaly::runtime {
namespace {

// A child that sets up the listeners, says "ready" on a pipe, and writes
// what its wait gave (the event's name, or "none") before it exits with 0.
// With `drop_first` it drops the listeners before saying ready and then
// waits for any signal, so the signal meets its default handling.
class ListeningChild {
 public:
  explicit ListeningChild(bool drop_first = false) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      asio::io_context io;
      std::string said = "none";
      auto signals = std::make_shared<ShutdownSignals>(io.get_executor());
      if (drop_first) signals.reset();
      (void)!::write(fds[1], "r", 1);
      if (!signals) {
        for (;;) ::pause();
      } else {
        asio::co_spawn(
            io, [&]() -> awaitable<void> { said = (co_await signals->wait()).value_or("none"); },
            asio::detached);
        io.run();
      }
      (void)!::write(fds[1], said.data(), said.size());
      ::_exit(0);
    }
    ::close(fds[1]);
    out_ = fds[0];
    char ready = 0;
    EXPECT_EQ(::read(out_, &ready, 1), 1);
  }
  ~ListeningChild() {
    if (out_ >= 0) ::close(out_);
  }
  void send(int signal_number) { ::kill(pid_, signal_number); }
  // What the child wrote after "ready", and its wait status.
  std::pair<std::string, int> finish() {
    std::string said;
    char buffer[64];
    for (ssize_t n; (n = ::read(out_, buffer, sizeof buffer)) > 0;) said.append(buffer, n);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    return {said, status};
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

TEST(ShutdownSignals, EachConsoleSignalEndsTheWaitWithItsName) {
  const struct {
    int signal_number;
    const char* name;
  } rows[] = {{SIGINT, "CTRL_C"}, {SIGHUP, "CTRL_CLOSE"}, {SIGTERM, "CTRL_SHUTDOWN"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ListeningChild child;
    child.send(row.signal_number);
    auto [said, status] = child.finish();
    EXPECT_EQ(said, row.name);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

TEST(ShutdownSignals, WithoutListenersASignalHasItsDefaultEffect) {
  ListeningChild child(/*drop_first=*/true);
  child.send(SIGTERM);
  auto [said, status] = child.finish();
  EXPECT_EQ(said, "");
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

TEST(ShutdownSignals, CancelEndsTheWaitWithNone) {
  asio::io_context io;
  auto strand = asio::make_strand(io);
  auto signals = std::make_shared<ShutdownSignals>(strand);
  std::optional<std::optional<std::string>> got;
  asio::co_spawn(
      strand, [&]() -> awaitable<void> { got = co_await signals->wait(); }, asio::detached);
  signals->cancel();
  io.run();
  ASSERT_TRUE(got);
  EXPECT_FALSE(*got);
}

}  // namespace
}  // namespace tessaly::runtime
