// The engine's two orderly ends, as tasks of the `daemon` command:
// watch_shutdown_signals ends it on a console event (interrupt, terminal
// closed, system stopping) or when the desktop shell's process is gone;
// idle_shutdown_watch ends an engine the command line started once nobody
// has used it for a while. Both set the shared state's `shutting_down`, stop
// the HTTP server taking requests, let writes under way finish (briefly),
// give up the folder-keeper lease, remove `daemon.port` unless a newer
// engine owns it, and end the process with exit code 0.
//
// Both run on the engine's runtime, each on a strand of its own (the signal
// wait needs one); their
// blocking steps go to the blocking pool. Waits use the process clock
// (core/src/clock.h), so tests drive them with a ManualClock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>

#include "core-lib/src/daemon/daemon_state.h"
#include "core-lib/src/runtime/asio.h"
#include "core-lib/src/runtime/blocking_pool.h"
#include "core/src/exit_gate.h"
#include "platform/src/shutdown_signals.h"

namespace tessaly::cli {

// The steps of an orderly end that other parts of the engine own. The daemon
// command fills them in (default_shutdown_steps gives the ones that need no
// running server); an unset step is skipped. None may throw past here: a
// step that fails has reported its own outcome and the shutdown goes on.
struct ShutdownSteps {
  // Stops the HTTP server taking new connections and requests.
  std::function<void()> stop_accepting;
  // Gives up the folder-keeper lease when this process holds it.
  std::function<void()> release_folder_keeper;
  // Removes daemon.port unless it names another engine's port.
  std::function<void(std::uint16_t port)> remove_port_file;
  // Ends this vault's browser-verification sessions. Blocking: it runs on
  // a thread of the blocking pool, for at most kReapLimit.
  std::function<void()> reap_browser_sessions;
  // The writes that must not be cut in half (a git commit holding the
  // index lock); the process's gate when null.
  ExitGate* writes = nullptr;
  // Ends the process with `code`. Tests put a recorder here; the engine's
  // flushes the log and ends at once (exit_engine).
  std::function<void(int code)> exit;
};

// How long writes under way may take to finish once a shutdown has begun.
inline constexpr std::chrono::seconds kWriterGrace{2};
// How long the browser-verification clean-up may take.
inline constexpr std::chrono::seconds kReapLimit{3};
// The console-event shutdown's pause before the end.
inline constexpr std::chrono::milliseconds kFinalPause{200};
// The idle watch's tick.
inline constexpr std::chrono::seconds kIdleTick{5};

// Flushes the log and the C streams and ends the process with `code`.
[[noreturn]] void exit_engine(int code);

// The lease release of this process (folder_keeper) and exit_engine; the
// other steps are left unset for the daemon command to fill in.
ShutdownSteps default_shutdown_steps();

// The name of the first shutdown event: a console event's name, or
// "APP_GONE" when `app` is given and its process ends first. The app wait
// takes a thread of `pool`; when a console event wins it is left running
// and ends with the process.
runtime::awaitable<std::string> wait_for_shutdown_event(std::optional<platform::ProcessHandle> app,
                                                        runtime::BlockingPool& pool);

// Waits for the first shutdown event and runs the orderly shutdown: logs a
// warning "[DAEMON_SHUTDOWN] pid={} signal={} graceful=true", prints
// "\nShutting down ({})...\n" on `console`, sets `shutting_down`, stops
// accepting, closes the write gate, releases the lease, removes the port
// file, reaps the browser-verification sessions (at most kReapLimit), waits
// kFinalPause and, while writes are still under way, up to kWriterGrace in
// all, removes what those writes would leave, and exits with 0. Returns only
// when steps.exit does (in tests).
runtime::awaitable<void> watch_shutdown_signals(std::optional<platform::ProcessHandle> app,
                                                std::shared_ptr<daemon::DaemonState> state,
                                                std::uint16_t port, ShutdownSteps steps,
                                                runtime::BlockingPool& pool, std::ostream& console);

// What else counts as use of the engine for the idle watch. An unset probe
// counts as not busy.
struct IdleProbes {
  // A GPU job waits or runs.
  std::function<bool()> gpu_busy;
  // HTTP requests being answered now.
  std::function<std::size_t()> requests_in_flight;
};

// Ends the engine once it has been idle for `idle_shutdown` seconds (at
// least 1): looks every kIdleTick (the first look at once) and counts the
// time that has passed on the clock since the engine was last seen in use
// (an event subscriber, a GPU job, a transcription, a request in flight) or
// since the watch began. Then prints "Idle for {}s (no jobs, no SSE
// subscribers) — self-reaping (--idle-shutdown {}s)\n" on `console`, sets
// `shutting_down`, and ends as above without the log line, the session
// clean-up and the pause. Ends quietly when it sees `shutting_down` set by
// another shutdown.
runtime::awaitable<void> idle_shutdown_watch(std::shared_ptr<daemon::DaemonState> state,
                                             std::uint64_t idle_shutdown, std::uint16_t port,
                                             IdleProbes probes, ShutdownSteps steps,
                                             std::ostream& console);

}  // namespace tessaly::cli
