#include "core-lib/src/cli/startup_tasks.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "core-lib/src/daemon/index_tasks.h"
#include "core-lib/src/runtime/clock_timer.h"
#include "core-lib/src/runtime/offload.h"
#include "core/src/error.h"
#include "core/src/log.h"
#include "core/src/models/config/vault_folders.h"

namespace tessaly::cli {
namespace {

namespace fs = std::filesystem;
using models::config::AppConfig;
using nlohmann::json;

auto logger() {
  return log::get("tessaly::cli");
}

// The preview used when none can be made.
MigrationPreview empty_preview(const AppConfig& config) {
  MigrationPreview p;
  p.identity_exists = !config.identities.empty();
  return p;
}

// The preview, or none when this build cannot make one; throws its failure.
std::optional<MigrationPreview> preview_pending(const StartupServices& services) {
  if (!services.detect_pending_migrations) return std::nullopt;
  return services.detect_pending_migrations();
}

// Whether a v4 migration waits; a preview that fails counts as none.
bool v4_pending(const StartupServices& services) {
  try {
    const auto p = preview_pending(services);
    return p && p->needs_migration;
  } catch (const std::exception&) {
    return false;
  }
}

std::string yes_no(bool b) {
  return b ? "true" : "false";
}

// Runs the v4 migration with its default answers; throws its failure.
std::string run_forced_v4(const DaemonContext& ctx, const MigrationPreview& preview) {
  const std::string primary = preview.recommended_primary_idx < preview.old_folders.size()
                                  ? preview.old_folders[preview.recommended_primary_idx]
                                  : preview.identity_id;
  const std::string id = preview.identity_id.empty() ? "personal" : preview.identity_id;
  const std::string name =
      preview.identity_display_name.empty() ? "Personal" : preview.identity_display_name;
  ctx.console->write(
      fmt::format("  v4: mapping primary folder '{}' to identity '{}'\n", primary, id));
  if (!ctx.services->run_v4_with_progress) {
    throw Error("the v4 vault migration is not available in this build");
  }
  return ctx.services->run_v4_with_progress(ctx.state->events(), id, name, primary);
}

void print_pending_banner(Console& console, bool v3, const MigrationPreview& preview) {
  const std::string rule(62, '=');
  console.write("\n");
  console.write(rule + "\n");
  console.write("  Migrations pending — workers held until user acknowledges.\n");
  console.write(fmt::format("  v3 needed: {}\n", yes_no(v3)));
  console.write(fmt::format("  v4 needs migration: {}\n", yes_no(preview.needs_migration)));
  if (preview.needs_migration) {
    console.write(fmt::format("    old folders: {}\n", preview.old_folders.size()));
    console.write(fmt::format("    legacy dirs: {}\n", preview.legacy_dirs));
    const std::string primary =
        preview.recommended_primary_idx < preview.old_folders.size()
            ? fmt::format("Some(\"{}\")", preview.old_folders[preview.recommended_primary_idx])
            : "None";
    console.write(fmt::format("    recommended primary: {}\n", primary));
  }
  console.write("  Launch the app to run the wizard, or re-invoke with --force-migrate.\n");
  console.write(rule + "\n");
  console.write("\n");
}

template <class F>
auto on_pool(runtime::Runtime& rt, F work) {
  return runtime::offload(rt.blocking_pool(), std::move(work));
}

}  // namespace

runtime::awaitable<void> generate_startup_entities(DaemonContext ctx, fs::path registry,
                                                   std::string identity) {
  ctx.console->write("Generating entities...\n");
  ctx.state->events().emit("entity-generation-started", json::object());
  auto read = ctx.state->registry().read();
  std::shared_ptr<RegistryIndex> index = read.index();
  if (!index) co_return;
  EntityCounts c;
  std::string error;
  try {
    auto work = [services = ctx.services, registry, identity, index] {
      return services->generate_entities(registry, identity, *index);
    };
    auto generating = on_pool(*ctx.rt, std::move(work));
    c = co_await std::move(generating);
  } catch (const std::exception& e) {
    error = describe(e);
  }
  if (!error.empty()) {
    ctx.console->write(fmt::format("Entity generation failed: {}\n", error));
    ctx.state->events().emit("entity-generation-error", {{"error", error}});
    co_return;
  }
  ctx.console->write(fmt::format(
      "Entities: {} people, {} places, {} groups, {} events\n", c.people_created + c.people_updated,
      c.places_created + c.places_updated, c.groups_created + c.groups_updated, c.events_created));
  ctx.state->events().emit("entity-generation-complete", {{"people_created", c.people_created},
                                                          {"people_updated", c.people_updated},
                                                          {"places_created", c.places_created},
                                                          {"groups_created", c.groups_created},
                                                          {"events_created", c.events_created}});
}

runtime::awaitable<GateAnswer> migration_gate(DaemonContext ctx, bool pre_onboarding,
                                              bool force_migrate) {
  auto& store = *ctx.store;
  const AppConfig config = services::config_service::load_or_defaults(store);
  const bool v3 = models::config::needs_v3_migration(config);
  MigrationPreview preview = empty_preview(config);
  try {
    auto work = [s = ctx.services] { return preview_pending(*s); };
    auto previewing = on_pool(*ctx.rt, std::move(work));
    if (auto p = co_await std::move(previewing)) preview = std::move(*p);
  } catch (const std::exception& e) {
    logger()->warn("v4 preview failed: {}", describe(e));
  }

  if (v3 || preview.needs_migration) {
    if (force_migrate) {
      ctx.console->write("--force-migrate: running pending migrations with defaults\n");
      if (preview.needs_migration) {
        std::string summary;
        std::string failure;
        std::exception_ptr error;
        try {
          auto work = [ctx, preview] { return run_forced_v4(ctx, preview); };
          auto migrating = on_pool(*ctx.rt, std::move(work));
          summary = co_await std::move(migrating);
        } catch (const std::exception& e) {
          failure = describe(e);
          error = std::current_exception();
        }
        if (error) {
          ctx.console->write(fmt::format("  v4: FAILED — {}\n", failure));
          std::rethrow_exception(error);
        }
        ctx.console->write(fmt::format("  v4: {}\n", summary));
      }
    } else {
      print_pending_banner(*ctx.console, v3, preview);
    }
  }

  // The final word, from the configuration as the steps above left it.
  const AppConfig after = services::config_service::load_or_defaults(store);
  if (models::config::needs_v3_migration(after)) co_return GateAnswer::held;
  auto pending = [s = ctx.services] { return v4_pending(*s); };
  auto checking = on_pool(*ctx.rt, std::move(pending));
  if (co_await std::move(checking)) co_return GateAnswer::held;
  co_return pre_onboarding ? GateAnswer::held : GateAnswer::go;
}

Readiness check_readiness(services::config_service::ConfigStore& store,
                          const StartupServices& services) {
  store.invalidate();
  Readiness r;
  r.config = services::config_service::load_or_defaults(store);
  const bool v3 = models::config::needs_v3_migration(r.config);
  const bool v4 = v4_pending(services);
  r.ready = !r.config.tessaly_path.empty() && !v3 && !v4 && r.config.active_identity_id.has_value();
  return r;
}

runtime::awaitable<void> post_onboarding_gate(DaemonContext ctx) {
  Readiness r;
  for (;;) {
    auto sleeping = runtime::sleep_for(kGateCheckEvery);
    co_await std::move(sleeping);
    if (ctx.state->shutting_down) co_return;
    auto check = [s = ctx.store, sv = ctx.services] { return check_readiness(*s, *sv); };
    auto checking = on_pool(*ctx.rt, std::move(check));
    r = co_await std::move(checking);
    if (r.ready) break;
  }
  const fs::path registry = models::config::registry_path(r.config);
  const std::string identity = *r.config.active_identity_id;
  ctx.console->write("Setup gate cleared — building registry + starting workers.\n");

  std::shared_ptr<RegistryIndex> index;
  try {
    auto open = [sv = ctx.services, registry, config = r.config] {
      return sv->open_index(registry, config);
    };
    auto opening = on_pool(*ctx.rt, std::move(open));
    index = co_await std::move(opening);
  } catch (const std::exception&) {
    // Not reported: the entity step below finds no index and says nothing
    // more, and the workers start all the same.
  }
  if (index) {
    std::string failure;
    try {
      auto sink = [events = ctx.state->events_handle(), console = ctx.console](
                      std::uint32_t percent, std::string_view message) {
        std::ostringstream line;
        daemon::emit_index_progress(*events, line, percent, message);
        console->write(line.str());
      };
      auto building = daemon::run_full_rebuild(*ctx.rt, index, sink, ctx.services->rebuild_extras);
      co_await std::move(building);
    } catch (const std::exception& e) {
      failure = describe(e);
    }
    if (!failure.empty()) logger()->warn("Post-onboarding index build failed: {}", failure);
    // Installing waits for the slot's readers: off the runtime.
    auto install = [state = ctx.state, index] {
      state->registry().install(index);
      return true;
    };
    auto installing = on_pool(*ctx.rt, std::move(install));
    co_await std::move(installing);
  }
  auto generating = generate_startup_entities(ctx, registry, identity);
  co_await std::move(generating);
  if (ctx.services->start_background_workers) {
    auto start = [ctx, config = r.config, registry, identity] {
      return ctx.services->start_background_workers(config, registry, identity, ctx.state);
    };
    auto starting = on_pool(*ctx.rt, std::move(start));
    const std::size_t n = co_await std::move(starting);
    ctx.console->write(fmt::format("Started {} background workers\n", n));
  }
}

runtime::awaitable<void> kept_cut_pass(DaemonContext ctx) {
  if (!ctx.services->record_kept_cuts) co_return;
  const AppConfig config = services::config_service::load_or_defaults(*ctx.store);
  if (config.tessaly_path.empty()) co_return;
  try {
    auto work = [sv = ctx.services, folder = fs::path(config.tessaly_path)] {
      sv->record_kept_cuts(folder);
      return true;
    };
    auto recording = on_pool(*ctx.rt, std::move(work));
    co_await std::move(recording);
  } catch (...) {
    // The recorder logs its own outcome per film; the pass reports nothing.
  }
}

void spawn_detached(runtime::Runtime& rt, runtime::awaitable<void> task, std::string name) {
  auto strand = runtime::asio::make_strand(rt.io());
  runtime::asio::co_spawn(strand, std::move(task), [name](std::exception_ptr e) {
    if (!e) return;
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      logger()->error("{} failed: {}", name, describe(ex));
    } catch (...) {
      logger()->error("{} failed", name);
    }
  });
}

}  // namespace tessaly::cli
