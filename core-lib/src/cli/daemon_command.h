// The `daemon` command: brings one vault's engine up and keeps it running
// (one-shot with --once: builds or catches up the index once and returns).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <utility>

#include "core-lib/src/cli/startup_services.h"
#include "core-lib/src/runtime/asio.h"
#include "core-lib/src/runtime/runtime.h"
#include "core/src/environment.h"

namespace tessaly::cli {

struct DaemonOptions {
  bool once = false;
  // 0: the edition's default port when KW_CONFIG_DIR is unset, else a port
  // the system assigns.
  std::uint16_t port = 0;
  bool force_migrate = false;
  // Seconds without work after which the engine ends itself; none: never.
  std::optional<std::uint64_t> idle_shutdown;
};

// The port to bind for the --port value: the edition's default port when
// the value is 0 and the context names no configuration folder (`.second`
// true), else the value itself (0: one the system assigns).
std::pair<std::uint16_t, bool> choose_port(std::uint16_t requested, const Environment& env);

// Runs the command on `rt` with the start-up context `env`; its
// human-readable lines go to `console` (standard error in the engine).
// Returns when the engine stops through its watch loop (or after --once);
// throws tessaly::Error with its context chain when start-up fails.
// Run it on a strand of `rt`.
runtime::awaitable<void> run_daemon(runtime::Runtime& rt, const Environment& env,
                                    DaemonOptions options, std::ostream& console);
// The same with the operations it calls given (tests).
runtime::awaitable<void> run_daemon(runtime::Runtime& rt, const Environment& env,
                                    DaemonOptions options, std::ostream& console,
                                    StartupServices services);

}  // namespace tessaly::cli
