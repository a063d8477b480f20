// The `daemon` command: brings one vault's engine up and keeps it running
// (one-shot with --once: builds or catches up the index once and returns).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>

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

// Runs the command on `rt` with the start-up context `env`; its
// human-readable lines go to `console` (standard error in the engine).
// Returns when the engine stops through its watch loop (or after --once);
// throws tessaly::Error with its context chain when start-up fails.
runtime::awaitable<void> run_daemon(runtime::Runtime& rt, const Environment& env,
                                    DaemonOptions options, std::ostream& console);

}  // namespace tessaly::cli
