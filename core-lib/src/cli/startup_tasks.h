// The daemon command's steps and tasks around the index and the vault's
// readiness: the start-up entity step, the migration gate, the
// post-onboarding gate, the kept-cut pass and the watch loop. Each runs on
// the engine's runtime, on a strand; blocking work goes to the blocking pool.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core-lib/src/cli/console.h"
#include "core-lib/src/cli/startup_services.h"
#include "core-lib/src/daemon/daemon_state.h"
#include "core-lib/src/runtime/asio.h"
#include "core-lib/src/runtime/runtime.h"
#include "core-lib/src/services/config_service/config_service.h"

namespace tessaly::cli {

// What the command and each of its tasks share.
struct DaemonContext {
  runtime::Runtime* rt = nullptr;
  std::shared_ptr<daemon::DaemonState> state;
  std::shared_ptr<Console> console;
  std::shared_ptr<services::config_service::ConfigStore> store;
  std::shared_ptr<const StartupServices> services;
};

// The entity step of a start: prints "Generating entities...", emits
// entity-generation-started, and with an index installed runs the
// generator under a read of the registry slot, printing and emitting its
// outcome (complete or error). Never fails.
runtime::awaitable<void> generate_startup_entities(DaemonContext ctx,
                                                   std::filesystem::path registry,
                                                   std::string identity);

// The migration gate's answer.
enum class GateAnswer { held, go };

// Whether start-up may build the index and start the workers now (go), or
// must leave that to the post-onboarding gate (held: a vault migration
// waits, or onboarding is unfinished). Prints the pending-migrations
// banner; with `force_migrate` runs a pending v4 migration with default
// answers, and throws its error when it fails.
runtime::awaitable<GateAnswer> migration_gate(DaemonContext ctx, bool pre_onboarding,
                                              bool force_migrate);

// Whether the vault is ready for the held-back start: a data folder, no
// vault migration waiting (a preview that fails counts as none), an
// active identity. Reads the configuration afresh.
struct Readiness {
  bool ready = false;
  models::config::AppConfig config;
};
Readiness check_readiness(services::config_service::ConfigStore& store,
                          const StartupServices& services);

// The held-back start: checks every 3 seconds (the first 3 seconds after it
// starts) until the vault is ready, then opens and fully builds the index,
// installs it, runs the entity step and starts the workers, once. Ends
// without doing anything when it sees shutting_down while waiting.
runtime::awaitable<void> post_onboarding_gate(DaemonContext ctx);
inline constexpr std::chrono::seconds kGateCheckEvery{3};

// Records the memory films' kept cuts under the configured data folder on
// the blocking pool; nothing without a data folder or a recorder. Reports
// nothing; never fails.
runtime::awaitable<void> kept_cut_pass(DaemonContext ctx);

// The watch loop's rules, pure.
// A change under Registry in a "photos", "voice" or "media" folder
// (`path` relative to the vault root).
bool is_registry_media_path(const std::filesystem::path& path);
// An incremental update is due on a relevant change, without a live
// watcher, after an hour, or the first time.
bool incremental_update_due(bool watcher_live, bool relevant_change,
                            std::optional<std::chrono::steady_clock::duration> since_last);
inline constexpr std::chrono::seconds kWatchTick{60};
inline constexpr std::chrono::seconds kUpdateAtLeastEvery{3600};

// Where the watch loop works.
struct WatchTarget {
  std::filesystem::path registry;
  std::string identity;
  std::uint16_t port = 0;
  // Removes the port file unless it names another port; called once when
  // the loop ends.
  std::function<void(std::uint16_t port)> remove_port_file;
  // Called with the tick's number once the tick's work is done. Tests.
  std::function<void(std::uint64_t tick)> after_tick;
};

// Once a minute (the first tick at once) catches the index up with the
// vault when an update is due, and refreshes the entity notes at every
// 60th tick, or at every 5th after an update that re-indexed files. Ends
// at the first tick that finds shutting_down set, after removing the port
// file.
runtime::awaitable<void> watch_loop(DaemonContext ctx, WatchTarget target);

// Starts `task` on a strand of its own and keeps no handle; an exception
// that escapes it is logged under `name`.
void spawn_detached(runtime::Runtime& rt, runtime::awaitable<void> task, std::string name);

}  // namespace tessaly::cli
