// What the daemon command and its tasks call beyond their own code, as one
// record of replaceable operations. default_startup_services gives the real
// ones; tests put in their own.
//
// Members marked "seam" belong to subsystems this build does not have yet:
// while one is empty, the step that calls it is left out of the start-up
// (its lines are not printed), and the subsystem plugs in by filling it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core-lib/src/daemon/daemon_state.h"
#include "core-lib/src/http/http_types.h"
#include "core-lib/src/services/entity_generator/entity_generator.h"
#include "core-lib/src/services/folder_changes/folder_changes.h"
#include "core-lib/src/services/registry_index/full_rebuild.h"
#include "core/src/environment.h"
#include "core/src/models/config/app_config.h"

namespace tessaly::cli {

struct ShutdownSteps;  // shutdown.h

using services::entity_generator::EntityCounts;
using services::registry_index::RegistryIndex;

// What the vault migrations report before they run: whether the identity
// and source folder migration (v4) waits, and its default answers.
struct MigrationPreview {
  std::vector<std::string> old_folders;  // names of the folders of the older layout
  std::size_t legacy_dirs = 0;
  std::size_t recommended_primary_idx = 0;  // into old_folders
  std::string identity_id;
  std::string identity_display_name;
  bool needs_migration = false;
  bool identity_exists = false;
};

struct StartupServices {
  // Makes the folder the process's working folder; throws when it cannot.
  std::function<void(const std::filesystem::path&)> set_working_folder;
  // Stops the earlier engines of the vault whose agent folder this is
  // (blocking, up to 15 seconds before forcing); how many it stopped.
  std::function<unsigned(const std::filesystem::path& agent_cwd)> stop_earlier_daemons;
  // Writes the entity notes for the registry folder and identity from the
  // open index (blocking); throws on failure.
  std::function<EntityCounts(const std::filesystem::path& registry, const std::string& identity,
                             RegistryIndex& index)>
      generate_entities;
  // Opens (creating or migrating) the vault's index for the registry folder
  // of `config` (blocking).
  std::function<std::shared_ptr<RegistryIndex>(const std::filesystem::path& registry,
                                               const models::config::AppConfig& config)>
      open_index;
  // Services the full rebuild takes from elsewhere (time logs, ...).
  services::registry_index::RebuildExtras rebuild_extras;
  // The HTTP API's handler over the shared state, given the engine's secret
  // token (every request must carry it as "Authorization: Bearer <token>").
  std::function<http::Handler(std::shared_ptr<daemon::DaemonState>, std::string token)> api_handler;
  // The folder-changes subscription for the vault root, and whether the
  // process's folder watcher runs.
  std::function<std::shared_ptr<services::folder_changes::FolderSubscription>(
      const std::filesystem::path& root)>
      subscribe_folder_changes;
  std::function<bool()> folder_changes_live;

  // Changes the steps of the orderly end before the shutdown tasks start
  // (tests put in an exit that records instead of ending the process).
  std::function<void(ShutdownSteps&)> shutdown_steps;

  // Seam (migrations): the pending-migration preview; throws when it
  // cannot be made. Empty: no v4 migration is ever pending.
  std::function<MigrationPreview()> detect_pending_migrations;
  // Seam (migrations): runs the v4 migration with these answers, sending
  // its progress as events; its summary, or throws.
  std::function<std::string(runtime::EventEmitter& events, const std::string& identity_id,
                            const std::string& display_name, const std::string& primary_folder)>
      run_v4_with_progress;
  // Seam (migrations): rewrites old photo URLs of the notes under the
  // registry folder to the bound port, once per marker ("photo_url_v1",
  // "photo_url_v2"); throws on failure.
  std::function<void(const std::filesystem::path& registry, std::uint16_t port,
                     std::string_view marker)>
      rewrite_photo_urls;
  // Seam (migrations): the caption re-queue migrations, a detached
  // blocking job.
  std::function<void()> retry_unreachable_captions;
  // Seam (film library): records each memory film's kept cut under the data
  // folder (blocking; logs its own outcome).
  std::function<void(const std::filesystem::path& data_folder)> record_kept_cuts;
  // Seam (demo data): seeds the demo dataset's voice memos for an identity
  // (the index may be null); how many. Throws on failure.
  std::function<std::uint64_t(const std::filesystem::path& demo_root, const std::string& identity,
                              RegistryIndex* index)>
      seed_demo_voice_memos;
  // Seam (demo data): removes retired demo photos; how many. Throws on failure.
  std::function<std::uint64_t(const std::filesystem::path& demo_root, const std::string& identity,
                              RegistryIndex& index)>
      prune_retired_demo_photos;
  // Seam (workers): takes the folder-keeper lease, starts the enabled
  // background workers, sets the state's worker names and workers_running;
  // how many it started.
  std::function<std::size_t(const models::config::AppConfig& config,
                            const std::filesystem::path& registry, const std::string& identity,
                            std::shared_ptr<daemon::DaemonState> state)>
      start_background_workers;
};

// The HTTP API's handler until the routes join: 401 for a request without
// "Authorization: Bearer <token>" (or with another token), else 404 for
// every path; both as {"ok":false,"error":...}.
http::Handler token_guarded_api(std::string token);

// The real operations for the engine started with `env`.
StartupServices default_startup_services(const Environment& env);

}  // namespace tessaly::cli
