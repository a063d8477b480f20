#include "core-lib/src/cli/shutdown.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <ostream>

#include "core-lib/src/folder_keeper/folder_keeper.h"
#include "core-lib/src/runtime/clock_timer.h"
#include "core-lib/src/runtime/shutdown_signals.h"
#include "core/src/clock.h"
#include "core/src/log.h"
#include "platform/src/process.h"

namespace tessaly::cli {
namespace {

using runtime::awaitable;
using runtime::SteadyDuration;
using runtime::SteadyTime;

auto logger() {
  return log::get("tessaly::cli");
}

// How often the bounded waits look again.
constexpr std::chrono::milliseconds kLookEvery{20};

// Runs a step that must not stop the shutdown.
template <class F>
void step(const char* what, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    logger()->warn("shutdown: {} failed: {}", what, e.what());
  }
}

// Waits until `done` holds or the clock reaches `deadline`.
template <class F>
awaitable<void> wait_until_or(F done, SteadyTime deadline) {
  for (;;) {
    if (done()) co_return;
    const SteadyTime now = clock().steady_now();
    if (now >= deadline) co_return;
    co_await runtime::sleep_for(std::min<SteadyDuration>(kLookEvery, deadline - now));
  }
}

// The steps both ends share, from `shutting_down` on. `pause` is the least
// time to wait before the exit; writes under way get up to kWriterGrace from
// when the gate closed.
awaitable<void> finish(const std::shared_ptr<daemon::DaemonState>& state, std::uint16_t port,
                       ShutdownSteps& steps, runtime::BlockingPool* pool, SteadyDuration pause) {
  state->shutting_down = true;
  ExitGate& writes = steps.writes ? *steps.writes : exit_gate();
  // No new request, and no new write that an exit could cut in half.
  if (steps.stop_accepting) step("stopping the HTTP server", steps.stop_accepting);
  writes.close();
  const SteadyTime began = clock().steady_now();
  if (steps.release_folder_keeper) step("releasing the folder lease", steps.release_folder_keeper);
  if (steps.remove_port_file) step("removing the port file", [&] { steps.remove_port_file(port); });
  if (pool && steps.reap_browser_sessions) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    // A clean-up still running at the limit is left behind; it ends with
    // the process.
    const bool queued = pool->try_submit([reap = steps.reap_browser_sessions, done] {
      step("ending the browser-verification sessions", reap);
      *done = true;
    });
    if (queued) {
      co_await wait_until_or([&] { return done->load(); }, clock().steady_now() + kReapLimit);
    }
  }
  co_await runtime::sleep_for(pause);
  co_await wait_until_or([&] { return writes.writers() == 0; }, began + kWriterGrace);
  writes.remove_leftovers();
  if (steps.exit) steps.exit(0);
}

}  // namespace

void exit_engine(int code) {
  spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& l) { l->flush(); });
  platform::exit_process_now(code);
}

ShutdownSteps default_shutdown_steps() {
  ShutdownSteps steps;
  steps.release_folder_keeper = folder_keeper::release_folder_keeper;
  steps.exit = exit_engine;
  return steps;
}

awaitable<std::string> wait_for_shutdown_event(std::optional<platform::ProcessHandle> app,
                                               runtime::BlockingPool& pool) {
  auto signals =
      std::make_shared<runtime::ShutdownSignals>(co_await runtime::asio::this_coro::executor);
  if (app) {
    // The handle moves into the job; a shared_ptr because pool jobs are
    // copyable functions.
    auto handle = std::make_shared<std::optional<platform::ProcessHandle>>(std::move(app));
    const bool queued = pool.try_submit([handle, signals] {
      platform::wait_for_process_exit(std::move(**handle));
      signals->cancel();
    });
    if (!queued) logger()->warn("shutdown: no thread to wait for the app's process on");
  }
  auto name = co_await signals->wait();
  co_return name ? *name : "APP_GONE";
}

awaitable<void> watch_shutdown_signals(std::optional<platform::ProcessHandle> app,
                                       std::shared_ptr<daemon::DaemonState> state,
                                       std::uint16_t port, ShutdownSteps steps,
                                       runtime::BlockingPool& pool, std::ostream& console) {
  const std::string name = co_await wait_for_shutdown_event(std::move(app), pool);
  logger()->warn("[DAEMON_SHUTDOWN] pid={} signal={} graceful=true", platform::current_pid(), name);
  console << "\nShutting down (" << name << ")...\n" << std::flush;
  co_await finish(state, port, steps, &pool, kFinalPause);
}

awaitable<void> idle_shutdown_watch(std::shared_ptr<daemon::DaemonState> state,
                                    std::uint64_t idle_shutdown, std::uint16_t port,
                                    IdleProbes probes, ShutdownSteps steps, std::ostream& console) {
  const auto threshold = std::chrono::seconds(std::max<std::uint64_t>(idle_shutdown, 1));
  runtime::Interval every(kIdleTick);
  // Idle time is what passed on the clock since the engine was last seen in
  // use, not a fixed amount per tick: ticks that come late in a burst (a
  // long-held lock) must not count time that did not pass.
  std::optional<SteadyTime> idle_since;
  for (;;) {
    co_await every.tick();
    if (state->shutting_down) co_return;
    // Every sign is read on every tick (they are cheap), so each probe sees
    // each tick.
    const bool subscribed = state->event_subscriber_count() > 0;
    const bool gpu = probes.gpu_busy && probes.gpu_busy();
    const bool transcribing = state->transcription_active->load();
    const bool requests = probes.requests_in_flight && probes.requests_in_flight() > 0;
    const bool busy = subscribed || gpu || transcribing || requests;
    // Read after the probes: one that waited long for a lock saw the engine
    // busy until it returned.
    const SteadyTime now = clock().steady_now();
    if (busy || !idle_since) {
      idle_since = now;
      continue;
    }
    const SteadyDuration idle = now - *idle_since;
    if (idle < threshold) continue;
    console << fmt::format(
                   "Idle for {}s (no jobs, no SSE subscribers) — self-reaping (--idle-shutdown "
                   "{}s)\n",
                   std::chrono::duration_cast<std::chrono::seconds>(idle).count(), idle_shutdown)
            << std::flush;
    co_await finish(state, port, steps, nullptr, SteadyDuration::zero());
    co_return;
  }
}

}  // namespace tessaly::cli
