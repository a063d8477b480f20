// Making sure the local model server runs when the local engine is about to
// be used: the routes of the local engine, the engine verification and the
// caption scanner call ensure_ollama_running first. When the server the
// engine was using has gone away it starts another; when none was ever
// started it starts one.
//
// For the engine's Asio sources (it includes the runtime's Asio wrapper).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "core-lib/src/daemon/daemon_state.h"
#include "core-lib/src/runtime/asio.h"
#include "core-lib/src/runtime/runtime.h"
#include "core-lib/src/services/local_models/ollama_sidecar.h"

namespace tessaly::daemon {

struct OllamaOnDemand {
  // The settings of a server started here (ports, port file, log).
  services::local_models::SidecarSettings sidecar;
  // Finds the Ollama executable; the one shipped beside the engine unless
  // a test gives another.
  std::function<std::optional<std::filesystem::path>()> locate_binary = [] {
    return services::local_models::locate_ollama_binary();
  };
};

// Leaves a live server in the state's slot alone; otherwise empties the
// slot and, when the executable is there, starts a server and stores it
// unless another caller stored one first (the later server is stopped
// again). Never fails: the outcome is in the slot and the log. The probes,
// the start and every release that may stop a server run on the blocking
// pool; the slot's lock is held only to swap the handle. The awaiting
// coroutine must run on a strand.
runtime::awaitable<void> ensure_ollama_running(runtime::Runtime& rt,
                                               std::shared_ptr<DaemonState> state,
                                               OllamaOnDemand setup);

}  // namespace tessaly::daemon
