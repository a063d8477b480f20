// The index work of the running engine: the runners that put the full
// rebuild and the incremental update on the blocking pool, the start-up
// index build, the rebuild on request, and the progress sinks that turn the
// index's reports into events.
//
// Events of the registry index (name: payload):
//   index-progress:          {progress, message}   start-up build steps
//   index-rebuild-started:   {}                    a requested rebuild begins
//   index-rebuild-progress:  {progress_percent, message}
//   index-rebuild-error:     {error}               top-level message only
//   index-rebuild-complete:  {total_items}
//
// The awaitable functions are for the engine's Asio sources (they include
// the runtime's Asio wrapper); everything else uses spawn_rebuild_index_task.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string_view>

#include "core-lib/src/daemon/daemon_state.h"
#include "core-lib/src/runtime/asio.h"
#include "core-lib/src/runtime/runtime.h"
#include "core-lib/src/services/registry_index/full_rebuild.h"
#include "core-lib/src/services/registry_index/progress.h"

namespace tessaly::daemon {

using services::registry_index::ProgressSink;
using services::registry_index::RebuildExtras;
using services::registry_index::RegistryIndex;

// The start-up sink: writes "  <message>" to `console`, then emits
// index-progress.
void emit_index_progress(runtime::EventEmitter& events, std::ostream& console,
                         std::uint32_t percent, std::string_view message);
// The sink of a requested rebuild: emits index-rebuild-progress only.
void emit_rebuild_progress(runtime::EventEmitter& events, std::uint32_t percent,
                           std::string_view message);

// Runs one full rebuild of `index` on the blocking pool. A second call while
// one runs does not wait for it: it logs a warning and returns the current
// row count. On success clears the index's needs-rebuild flag; the
// rebuild-in-progress flag is clear again on every way out. Returns the
// rebuild's item count; throws its error.
runtime::awaitable<std::uint64_t> run_full_rebuild(runtime::Runtime& rt,
                                                   std::shared_ptr<RegistryIndex> index,
                                                   ProgressSink progress,
                                                   RebuildExtras extras = {});

// Runs the incremental update on the blocking pool, or returns 0 at once
// while a full rebuild runs. An update that re-indexed nothing logs its
// completion at most once per ten minutes. Throws the update's error.
runtime::awaitable<std::uint64_t> run_incremental_update(runtime::Runtime& rt,
                                                         std::shared_ptr<RegistryIndex> index,
                                                         ProgressSink progress);

// What the start-up index build needs besides the shared state.
struct IndexStartup {
  std::filesystem::path registry_folder;
  // Opens (creating or migrating) the vault's index; the daemon passes
  // open_registry_index with its environment and configuration.
  std::function<std::shared_ptr<RegistryIndex>(const std::filesystem::path&)> open;
  RebuildExtras extras;
  // Where the start-up account goes; standard error when null.
  std::ostream* console = nullptr;
};

// Opens the index, rebuilds it when it is flagged or empty or else catches
// it up with the vault, then tidies rows a crashed run left behind (after
// the build, which reads "processing" back from the notes), and installs
// it in the state's registry slot, keeping the start-up stage current
// throughout (none again on every way out). When the build meets a damaged
// file, the file is set aside and the index built anew, once. Throws when
// the open, the rebuild or the update fails; the slot is then left as it
// was.
runtime::awaitable<void> init_registry_index(runtime::Runtime& rt,
                                             std::shared_ptr<DaemonState> state,
                                             IndexStartup startup);

// The task behind POST /index/rebuild: reports index-rebuild-started, then
// runs a full rebuild of the installed index, then index-rebuild-complete or
// index-rebuild-error. Holds a read of the registry slot for its whole run.
runtime::awaitable<void> rebuild_index_task(runtime::Runtime& rt,
                                            std::shared_ptr<DaemonState> state,
                                            RebuildExtras extras = {});

// Starts rebuild_index_task on the runtime and keeps no handle to it.
void spawn_rebuild_index_task(runtime::Runtime& rt, std::shared_ptr<DaemonState> state,
                              RebuildExtras extras = {});

}  // namespace tessaly::daemon
