// layer-check: allow os in this file (forked stand-ins for the shell's process and the engine)
#include "core-lib/src/cli/shutdown.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

#include "core-lib/src/runtime/runtime.h"
#include "core/src/clock.h"
#include "core/src/log.h"
#include "platform/src/process.h"
#include "tests/support/test_support.h"

namespace tessaly::cli {
namespace {

using namespace std::chrono_literals;
namespace asio = runtime::asio;

// Waits (in real time, bounded) until `done` holds: the clocks under test
// do not move by themselves, so this only waits for the runtime's threads.
template <class F>
bool soon(F done) {
  for (int i = 0; i < 5000 && !done(); ++i) std::this_thread::sleep_for(1ms);
  return done();
}

// Moves `clock` forward in small steps, giving the runtime's threads a
// moment after each, until `done` holds; how far it moved.
template <class F>
std::chrono::milliseconds advance_until(ManualClock& clock, F done,
                                        std::chrono::milliseconds step = 10ms,
                                        std::chrono::milliseconds limit = 10s) {
  std::chrono::milliseconds moved{0};
  while (!done() && moved < limit) {
    clock.advance(step);
    moved += step;
    std::this_thread::sleep_for(3ms);  // a few of the sleepers' looks at the clock
  }
  return moved;
}

// The steps, in the order they ran.
class Recorder {
 public:
  ShutdownSteps steps(ExitGate& gate) {
    ShutdownSteps s;
    s.stop_accepting = [this] { note("stop accepting"); };
    s.release_folder_keeper = [this] { note("release lease"); };
    s.remove_port_file = [this](std::uint16_t port) {
      note("remove port " + std::to_string(port));
    };
    s.reap_browser_sessions = [this] { note("reap sessions"); };
    s.writes = &gate;
    s.exit = [this](int code) {
      note("exit " + std::to_string(code));
      exited = true;
    };
    return s;
  }
  std::vector<std::string> seen() {
    std::lock_guard lock(mu_);
    return seen_;
  }
  bool saw(const std::string& what) {
    auto s = seen();
    return std::find(s.begin(), s.end(), what) != s.end();
  }
  std::atomic<bool> exited{false};

 private:
  void note(std::string what) {
    std::lock_guard lock(mu_);
    seen_.push_back(std::move(what));
  }
  std::mutex mu_;
  std::vector<std::string> seen_;
};

// A stand-in for the desktop shell's process: runs until end().
class AppProcess {
 public:
  AppProcess() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[1]);
      char c;
      (void)!::read(fds[0], &c, 1);
      ::_exit(0);
    }
    ::close(fds[0]);
    keep_alive_ = fds[1];
  }
  ~AppProcess() { end(); }
  std::optional<platform::ProcessHandle> handle() const {
    return platform::open_process_for_wait(static_cast<std::uint32_t>(pid_));
  }
  void end() {
    if (keep_alive_ < 0) return;
    ::close(keep_alive_);
    keep_alive_ = -1;
    ::waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
  int keep_alive_ = -1;
};

runtime::RuntimeOptions two_workers() {
  runtime::RuntimeOptions o;
  o.worker_threads = 2;
  return o;
}

constexpr std::uint16_t kPort = 4100;

TEST(WatchShutdownSignals, TheShellsProcessEndingRunsTheWholeOrderlyShutdown) {
  ManualClock clock;
  ScopedClock use(clock);
  log::Capture logged;
  runtime::Runtime rt(two_workers());
  auto state = std::make_shared<daemon::DaemonState>();
  ExitGate gate;
  Recorder rec;
  std::ostringstream console;
  AppProcess app;
  auto done = asio::co_spawn(asio::make_strand(rt.io()),
                             watch_shutdown_signals(app.handle(), state, kPort, rec.steps(gate),
                                                    rt.blocking_pool(), console),
                             asio::use_future);
  advance_until(
      clock, [] { return false; }, 100ms, 1s);
  EXPECT_TRUE(rec.seen().empty());  // nothing until an event

  app.end();
  ASSERT_TRUE(soon([&] { return rec.saw("reap sessions"); }));
  EXPECT_TRUE(state->shutting_down);
  EXPECT_TRUE(gate.closed());
  EXPECT_FALSE(rec.exited);
  const auto paused = advance_until(clock, [&] { return rec.exited.load(); });
  EXPECT_GE(paused, kFinalPause);
  EXPECT_LT(paused, kFinalPause + 100ms);
  done.get();
  EXPECT_EQ(rec.seen(), (std::vector<std::string>{"stop accepting", "release lease",
                                                  "remove port 4100", "reap sessions", "exit 0"}));
  EXPECT_EQ(console.str(), "\nShutting down (APP_GONE)...\n");
  EXPECT_EQ(logged
                .find(spdlog::level::warn,
                      "[DAEMON_SHUTDOWN] pid=" + std::to_string(platform::current_pid()) +
                          " signal=APP_GONE graceful=true")
                .size(),
            1u);
}

TEST(WatchShutdownSignals, ASessionCleanUpThatHangsCostsAtMostItsLimit) {
  ManualClock clock;
  ScopedClock use(clock);
  runtime::Runtime rt(two_workers());
  auto state = std::make_shared<daemon::DaemonState>();
  ExitGate gate;
  Recorder rec;
  std::ostringstream console;
  std::promise<void> unblock;
  auto blocked = unblock.get_future().share();
  ShutdownSteps steps = rec.steps(gate);
  steps.reap_browser_sessions = [blocked] { blocked.wait(); };
  AppProcess app;
  auto done = asio::co_spawn(
      asio::make_strand(rt.io()),
      watch_shutdown_signals(app.handle(), state, kPort, steps, rt.blocking_pool(), console),
      asio::use_future);
  app.end();
  ASSERT_TRUE(soon([&] { return rec.saw("remove port 4100"); }));
  const auto took = advance_until(
      clock, [&] { return rec.exited.load(); }, 50ms);
  EXPECT_GE(took, kReapLimit + kFinalPause);
  EXPECT_LT(took, kReapLimit + kFinalPause + 200ms);
  done.get();
  unblock.set_value();  // lets the pool thread go before the runtime stops
}

// The whole end in a process of its own, started by a real signal and
// ended by the real exit: what each step wrote reaches the test on a pipe.
TEST(WatchShutdownSignals, ASignalEndsAnEngineProcessWithExitCodeZero) {
  const struct {
    int signal_number;
    const char* name;
  } rows[] = {{SIGTERM, "CTRL_SHUTDOWN"}, {SIGHUP, "CTRL_CLOSE"}, {SIGINT, "CTRL_C"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::fflush(nullptr);  // the child's exit flushes its copy of the buffers
    const pid_t engine = ::fork();
    if (engine == 0) {
      ::close(fds[0]);
      const int out = fds[1];
      auto say = [out](const std::string& s) { (void)!::write(out, s.data(), s.size()); };
      // Ignored until the listeners take the signal over; a watcher says
      // "ready" once they have.
      ::signal(row.signal_number, SIG_IGN);
      std::thread([&] {
        for (;;) {
          struct sigaction now {};
          ::sigaction(row.signal_number, nullptr, &now);
          if (now.sa_handler != SIG_IGN) break;
          std::this_thread::sleep_for(1ms);
        }
        say("ready;");
      }).detach();
      runtime::Runtime rt(two_workers());
      auto state = std::make_shared<daemon::DaemonState>();
      std::ostringstream console;
      ShutdownSteps steps = default_shutdown_steps();
      steps.stop_accepting = [&] { say("stop;"); };
      steps.remove_port_file = [&](std::uint16_t port) {
        say("port " + std::to_string(port) + ";");
      };
      steps.reap_browser_sessions = [&] { say("reap;"); };
      steps.exit = [&](int code) {
        say(console.str());
        exit_engine(code);
      };
      asio::co_spawn(
          asio::make_strand(rt.io()),
          watch_shutdown_signals(std::nullopt, state, kPort, steps, rt.blocking_pool(), console),
          asio::detached);
      for (;;) ::pause();
    }
    ::close(fds[1]);
    std::string said;
    char buffer[256];
    while (said.find("ready;") == std::string::npos) {
      const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      said.append(buffer, n);
    }
    ASSERT_EQ(said, "ready;");
    ::kill(engine, row.signal_number);
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(engine, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(said,
              std::string("ready;stop;port 4100;reap;\nShutting down (") + row.name + ")...\n");
  }
}

// ---- the idle watch

struct IdleRun {
  explicit IdleRun(std::uint64_t idle_shutdown, IdleProbes extra = {})
      : use(clock), rt(two_workers()), state(std::make_shared<daemon::DaemonState>()) {
    IdleProbes probes = extra;
    auto gpu = extra.gpu_busy;
    // Every tick asks the GPU probe (nothing else busy): it counts the ticks.
    probes.gpu_busy = [this, gpu] {
      ++ticks;
      return gpu ? gpu() : false;
    };
    done = asio::co_spawn(
        asio::make_strand(rt.io()),
        idle_shutdown_watch(state, idle_shutdown, kPort, probes, rec.steps(gate), console),
        asio::use_future);
  }
  // Lets tick `n` happen: moves the clock to it and waits until it ran.
  bool tick_to(int n) {
    while (ticks < n) {
      const int before = ticks;
      clock.advance(kIdleTick);
      if (!soon([&] { return ticks > before || rec.exited; })) return false;
      if (rec.exited) break;
    }
    return ticks == n;
  }
  ManualClock clock;
  ScopedClock use;
  runtime::Runtime rt;
  std::shared_ptr<daemon::DaemonState> state;
  ExitGate gate;
  Recorder rec;
  std::ostringstream console;
  std::atomic<int> ticks{0};
  std::future<void> done;
};

TEST(IdleShutdownWatch, EndsOnceTheIdleTimeThatPassedReachesTheThreshold) {
  // The first tick comes at once, before any idle time has passed.
  const struct {
    std::uint64_t option;
    int exit_tick;
    const char* says;
  } rows[] = {
      {0, 2, "Idle for 5s (no jobs, no SSE subscribers) — self-reaping (--idle-shutdown 0s)\n"},
      {5, 2, "Idle for 5s (no jobs, no SSE subscribers) — self-reaping (--idle-shutdown 5s)\n"},
      {7, 3, "Idle for 10s (no jobs, no SSE subscribers) — self-reaping (--idle-shutdown 7s)\n"},
      {300, 61,
       "Idle for 300s (no jobs, no SSE subscribers) — self-reaping (--idle-shutdown 300s)\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.option);
    log::Capture logged;
    IdleRun run(row.option);
    ASSERT_TRUE(soon([&] { return run.ticks == 1; }));
    // Reaching a tick shows the watch went on past the one before.
    ASSERT_TRUE(run.tick_to(row.exit_tick));
    ASSERT_TRUE(soon([&] { return run.rec.exited.load(); }));
    run.done.get();
    EXPECT_EQ(run.console.str(), row.says);
    EXPECT_TRUE(run.state->shutting_down);
    EXPECT_EQ(run.rec.seen(), (std::vector<std::string>{"stop accepting", "release lease",
                                                        "remove port 4100", "exit 0"}));
    EXPECT_TRUE(logged.find(spdlog::level::warn, "[DAEMON_SHUTDOWN]").empty());
  }
}

TEST(IdleShutdownWatch, EachSignOfUseStartsTheIdleCountAgain) {
  const char* signs[] = {"subscriber", "gpu", "transcription", "request in flight"};
  for (const std::string sign : signs) {
    SCOPED_TRACE(sign);
    std::atomic<bool> gpu{false};
    std::atomic<std::size_t> requests{0};
    IdleRun run(7, IdleProbes{[&] { return gpu.load(); }, [&] { return requests.load(); }});
    std::optional<runtime::Subscriber> subscriber;
    auto use = [&](bool on) {
      if (sign == "subscriber") {
        if (on) {
          subscriber.emplace(run.state->subscribe());
        } else {
          subscriber.reset();
        }
      }
      if (sign == "gpu") gpu = on;
      if (sign == "transcription") *run.state->transcription_active = on;
      if (sign == "request in flight") requests = on ? 1 : 0;
    };
    ASSERT_TRUE(soon([&] { return run.ticks == 1; }));
    use(true);
    ASSERT_TRUE(run.tick_to(40));  // 195 s in use: still running
    use(false);
    ASSERT_TRUE(run.tick_to(42));  // 10 s after it was last seen in use
    ASSERT_TRUE(soon([&] { return run.rec.exited.load(); }));
    run.done.get();
    EXPECT_EQ(run.console.str().rfind("Idle for 10s", 0), 0u);
  }
}

// A probe that waits 20 s for a lock makes the next ticks come in a burst;
// they must not count 5 s each for time in which the engine was not idle.
TEST(IdleShutdownWatch, LateTicksInABurstCountOnlyTheTimeThatPassed) {
  ManualClock* clock = nullptr;
  std::atomic<int> calls{0};
  IdleRun run(7, IdleProbes{[&] {
                              if (++calls != 2) return false;
                              clock->advance(20s);  // held up, and busy when it got through
                              return true;
                            },
                            {}});
  clock = &run.clock;
  ASSERT_TRUE(soon([&] { return run.ticks == 1; }));
  run.clock.advance(kIdleTick);
  ASSERT_TRUE(soon([&] { return run.ticks == 6; }));  // ticks 3 to 6 came at once
  ASSERT_TRUE(run.tick_to(7));                        // 5 s idle: not yet
  ASSERT_TRUE(run.tick_to(8));
  ASSERT_TRUE(soon([&] { return run.rec.exited.load(); }));
  run.done.get();
  EXPECT_EQ(run.console.str().rfind("Idle for 10s", 0), 0u);
}

TEST(IdleShutdownWatch, EndsQuietlyWhenAnotherShutdownHasBegun) {
  IdleRun run(5);
  ASSERT_TRUE(soon([&] { return run.ticks == 1; }));
  run.state->shutting_down = true;
  run.clock.advance(kIdleTick);
  ASSERT_EQ(run.done.wait_for(5s), std::future_status::ready);
  run.done.get();
  EXPECT_EQ(run.console.str(), "");
  EXPECT_TRUE(run.rec.seen().empty());
}

// ---- writes under way at the end

TEST(OrderlyShutdown, WritesUnderWayGetAShortGraceAndLeaveNoLockBehind) {
  testing::TempDir dir;
  const std::filesystem::path lock = dir.path() / "index.lock";
  for (const bool finishes : {false, true}) {
    SCOPED_TRACE(finishes ? "the write finishes" : "the write runs past the grace");
    testing::write_file(lock, "half");
    IdleRun run(5);
    std::optional<ExitGate::Pass> commit = run.gate.enter({lock});
    ASSERT_TRUE(soon([&] { return run.ticks == 1; }));
    run.clock.advance(kIdleTick);
    ASSERT_TRUE(soon([&] { return run.rec.saw("remove port 4100"); }));
    EXPECT_FALSE(run.gate.enter());  // no new write starts
    const auto waited = advance_until(
        run.clock,
        [&] {
          if (finishes && run.clock.steady_now().time_since_epoch() > 1h + 5s + 500ms) {
            commit.reset();
            std::filesystem::remove(lock);  // the writer renamed it into place
          }
          return run.rec.exited.load();
        },
        50ms);
    run.done.get();
    if (finishes) {
      EXPECT_LT(waited, 700ms);
    } else {
      EXPECT_GE(waited, kWriterGrace);
      EXPECT_LT(waited, kWriterGrace + 100ms);
    }
    EXPECT_FALSE(std::filesystem::exists(lock));
  }
}

}  // namespace
}  // namespace tessaly::cli
