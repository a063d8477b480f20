#include "core-lib/src/cli/daemon_command.h"

#include <fmt/format.h>

#include <memory>
#include <sstream>

#include "core-lib/src/cli/app_tie.h"
#include "core-lib/src/cli/command_line.h"
#include "core-lib/src/cli/console.h"
#include "core-lib/src/cli/shutdown.h"
#include "core-lib/src/cli/startup_tasks.h"
#include "core-lib/src/daemon/daemon_state.h"
#include "core-lib/src/daemon/index_tasks.h"
#include "core-lib/src/daemon/port_file.h"
#include "core-lib/src/http/http_server.h"
#include "core-lib/src/integrations/claude/browser_verify_reap.h"
#include "core-lib/src/notes/stale_temporaries.h"
#include "core-lib/src/paths/vault_cache.h"
#include "core-lib/src/runtime/in_flight.h"
#include "core-lib/src/runtime/offload.h"
#include "core-lib/src/services/config_service/config_service.h"
#include "core-lib/src/services/legacy_config_folder/migrate.h"
#include "core-lib/src/startup/bootstrap.h"
#include "core-lib/src/startup/config_corrections.h"
#include "core/src/edition.h"
#include "core/src/error.h"
#include "core/src/log.h"
#include "core/src/models/config/vault_folders.h"
#include "platform/src/process.h"
#include "platform/src/working_folder.h"

namespace tessaly::cli {
namespace {

namespace fs = std::filesystem;
using models::config::AppConfig;

auto logger() {
  return log::get("tessaly::cli");
}

template <class F>
auto on_pool(runtime::Runtime& rt, F work) {
  return runtime::offload(rt.blocking_pool(), std::move(work));
}

// Runs `work` (which prints to the stream it is given) on the blocking
// pool and writes what it printed to the console, also when it throws.
template <class F>
runtime::awaitable<void> printing_on_pool(runtime::Runtime& rt, Console& console, F work) {
  auto out = std::make_shared<std::ostringstream>();
  std::exception_ptr error;
  try {
    auto job = [out, work = std::move(work)]() mutable {
      work(*out);
      return true;
    };
    auto working = on_pool(rt, std::move(job));
    co_await std::move(working);
  } catch (...) {
    error = std::current_exception();
  }
  console.write(out->str());
  if (error) std::rethrow_exception(error);
}

// The HTTP server, started on `port`; falls back to a port the system
// assigns when the edition's default port cannot be bound.
std::shared_ptr<http::HttpServer> start_http(runtime::Runtime& rt, Console& console,
                                             std::uint16_t port, bool default_port_used,
                                             const http::Handler& handler) {
  auto start_on = [&](std::uint16_t p) {
    http::ServerOptions options;
    options.port = p;
    auto server = std::make_shared<http::HttpServer>(rt, options, handler);
    server->start();
    return server;
  };
  try {
    return start_on(port);
  } catch (const std::exception& e) {
    if (!default_port_used) {
      throw Error(fmt::format("Failed to start daemon HTTP server: {}", describe(e)));
    }
    logger()->warn("Daemon HTTP bind on port {} failed ({}). Retrying with OS-assigned port.", port,
                   describe(e));
    console.write(fmt::format("warning: port {} busy ({}); retrying with OS-assigned port\n", port,
                              describe(e)));
  }
  return with_context("Failed to start daemon HTTP server (fallback)", [&] { return start_on(0); });
}

// The photo-URL migrations, when this build has them; never fatal.
void rewrite_photo_urls(const StartupServices& sv, Console& console, const fs::path& registry,
                        std::uint16_t port) {
  if (!sv.rewrite_photo_urls) return;
  struct Pass {
    std::string_view marker, log, print;
  };
  for (const Pass& p : {Pass{"photo_url_v1", "Registry photo-URL migration failed: {}",
                             "warning: registry photo-URL migration failed ({})\n"},
                        Pass{"photo_url_v2", "Registry photo-URL v2 migration failed: {}",
                             "warning: registry photo-URL v2 migration failed ({})\n"}}) {
    try {
      sv.rewrite_photo_urls(registry, port, p.marker);
    } catch (const std::exception& e) {
      logger()->warn(fmt::runtime(p.log), describe(e));
      console.write(fmt::format(fmt::runtime(p.print), describe(e)));
    }
  }
}

// Demo seeding for an active demo identity, when this build has it.
runtime::awaitable<void> seed_demo_data(const DaemonContext& ctx, const AppConfig& config) {
  const StartupServices& sv = *ctx.services;
  const models::config::Identity* identity = models::config::active_identity(config);
  if (!identity || !identity->demo_dataset_root || !sv.seed_demo_voice_memos) co_return;
  const fs::path root = *identity->demo_dataset_root;
  auto read = ctx.state->registry().read();
  std::shared_ptr<RegistryIndex> index = read.index();
  struct Outcome {
    std::uint64_t seeded = 0, pruned = 0;
    std::string seed_error, prune_error;
  };
  auto work = [ctx, root, id = identity->id, index] {
    Outcome o;
    try {
      o.seeded = ctx.services->seed_demo_voice_memos(root, id, index.get());
    } catch (const std::exception& e) {
      o.seed_error = describe(e);
    }
    if (index && ctx.services->prune_retired_demo_photos) {
      try {
        o.pruned = ctx.services->prune_retired_demo_photos(root, id, *index);
      } catch (const std::exception& e) {
        o.prune_error = describe(e);
      }
    }
    return o;
  };
  auto seeding = on_pool(*ctx.rt, std::move(work));
  const Outcome o = co_await std::move(seeding);
  if (!o.seed_error.empty()) {
    logger()->warn("Demo voice seed failed: {}", o.seed_error);
  } else if (o.seeded > 0) {
    ctx.console->write(fmt::format("Seeded {} demo voice memos\n", o.seeded));
  }
  if (!o.prune_error.empty()) {
    logger()->warn("Demo photo prune failed: {}", o.prune_error);
  } else if (o.pruned > 0) {
    ctx.console->write(fmt::format("Pruned {} retired demo photos\n", o.pruned));
  }
}

std::string identity_shown(const std::optional<std::string>& id) {
  return id ? fmt::format("Some(\"{}\")", *id) : "None";
}

// The command's body; on a strand of its own (see run_daemon).
runtime::awaitable<void> daemon_body(runtime::Runtime& rt, const Environment& env,
                                     DaemonOptions options, std::ostream& out,
                                     StartupServices services) {
  DaemonContext ctx;
  ctx.rt = &rt;
  ctx.console = std::make_shared<Console>(out);
  ctx.store = std::make_shared<services::config_service::ConfigStore>(env);
  ctx.services = std::make_shared<const StartupServices>(std::move(services));
  const StartupServices& sv = *ctx.services;
  Console& console = *ctx.console;

  AppConfig config = with_context("Failed to load config", [&] { return ctx.store->load(); });

  // Children the engine starts inherit its working folder; only an engine
  // that sits in this vault's folder is found by the next one, so earlier
  // engines are looked for only when it could move there.
  const fs::path agent_cwd = paths::agent_cwd_dir(env, config);
  bool in_agent_cwd = false;
  try {
    sv.set_working_folder(agent_cwd);
    in_agent_cwd = true;
  } catch (const std::exception& e) {
    const auto here = platform::working_folder();
    logger()->warn("Could not set daemon working directory to {} ({}) — children will inherit {}",
                   agent_cwd.string(), describe(e), here ? here->string() : "?");
  }
  if (in_agent_cwd) {
    auto stop = [stopper = sv.stop_earlier_daemons, agent_cwd] { return stopper(agent_cwd); };
    auto stopping = on_pool(rt, std::move(stop));
    const unsigned stopped = co_await std::move(stopping);
    if (stopped > 0) {
      logger()->warn("one daemon per vault: stopped {} earlier daemon(s) of this vault", stopped);
    }
  }

  auto bootstrap = [&config, store = ctx.store](std::ostream& o) {
    startup::bootstrap_fresh_install(config, *store, o);
  };
  auto bootstrapping = printing_on_pool(rt, console, std::move(bootstrap));
  co_await std::move(bootstrapping);
  if (!config.tessaly_path.empty()) {
    try {
      services::legacy_config_folder::migrate_vault_config_dir(config.tessaly_path);
    } catch (const std::exception& e) {
      logger()->warn("Could not rename the vault's configuration folder: {}", describe(e));
    }
  }
  // Writes cut short by a crash leave their temporaries beside the notes and
  // the queue files; nothing else removes them.
  auto sweep = [env, config] {
    if (!config.tessaly_path.empty()) notes::clean_stale_temporaries(config.tessaly_path);
    notes::clean_stale_temporaries(paths::vault_cache_dir(env, config));
    return true;
  };
  auto sweeping = on_pool(rt, std::move(sweep));
  co_await std::move(sweeping);

  const fs::path registry = models::config::registry_path(config);
  const std::optional<std::string> identity_id = config.active_identity_id;
  const std::string identity = identity_id.value_or("");
  const bool pre_onboarding = config.tessaly_path.empty() || !identity_id;

  const auto& ed = edition::current();
  console.write(fmt::format("{} Daemon\n", ed.display_name));
  if (pre_onboarding) {
    console.write(fmt::format("Pre-onboarding: tessaly_path={} identity={}\n", config.tessaly_path,
                              identity_shown(identity_id)));
    console.write("Mode: HTTP-only (registry + workers skipped until onboarding finishes)\n");
  } else {
    console.write(fmt::format("Registry: {}\n", registry.string()));
    console.write(fmt::format("Identity: {}\n", identity));
    console.write(fmt::format("Mode: {}\n", options.once ? "one-shot" : "continuous"));
  }
  console.write("\n");

  ctx.state = std::make_shared<daemon::DaemonState>();
  logger()->warn("[DAEMON_START] pid={} brand={} version={} commit={} registry_path={}",
                 platform::current_pid(), ed.id, TESSALY_VERSION, build_commit(),
                 registry.string());

  daemon::IndexStartup index_startup;
  index_startup.registry_folder = registry;
  index_startup.open = [open = sv.open_index, config](const fs::path& folder) {
    return open(folder, config);
  };
  index_startup.extras = sv.rebuild_extras;
  index_startup.console = &out;

  if (options.once) {
    if (pre_onboarding) {
      console.write("Skipping registry index (pre-onboarding)\n");
      ctx.state->set_startup_stage(std::nullopt);
    } else {
      auto indexing = daemon::init_registry_index(rt, ctx.state, index_startup);
      co_await std::move(indexing);
      auto generating = generate_startup_entities(ctx, registry, identity);
      co_await std::move(generating);
    }
    console.write("\nDone.\n");
    co_return;
  }

  const auto [port, default_port_used] = choose_port(options.port, env);
  const fs::path token_file = daemon::daemon_token_path(env, config);
  const std::string token = with_context("Failed to write token file",
                                         [&] { return daemon::write_daemon_token(token_file); });
  std::shared_ptr<http::HttpServer> server =
      start_http(rt, console, port, default_port_used, sv.api_handler(ctx.state, token));
  const std::uint16_t bound = server->port();
  const fs::path port_file = daemon::daemon_port_path(env, config);
  with_context("Failed to write port file", [&] { daemon::write_daemon_port(port_file, bound); });
  runtime::set_runtime_watch_port(bound);
  console.write(fmt::format("HTTP API + photo server listening on http://127.0.0.1:{}\n", bound));

  if (pre_onboarding) {
    console.write("Skipping registry index (pre-onboarding)\n");
    ctx.state->set_startup_stage(std::nullopt);
  } else {
    auto preparing = daemon::init_registry_index(rt, ctx.state, index_startup);
    co_await std::move(preparing);
  }

  auto migrate = [ctx, registry, bound] {
    rewrite_photo_urls(*ctx.services, *ctx.console, registry, bound);
    return true;
  };
  auto migrating = on_pool(rt, std::move(migrate));
  co_await std::move(migrating);
  auto correct = [store = ctx.store](std::ostream& o) {
    startup::run_config_corrections(*store, o);
  };
  auto correcting = printing_on_pool(rt, console, std::move(correct));
  co_await std::move(correcting);

  if (sv.retry_unreachable_captions) {
    auto retry = [sv = ctx.services] {
      sv->retry_unreachable_captions();
      return true;
    };
    spawn_detached(
        rt,
        [](runtime::Runtime& rt, auto retry) -> runtime::awaitable<void> {
          auto retrying = on_pool(rt, std::move(retry));
          co_await std::move(retrying);
        }(rt, std::move(retry)),
        "retry_unreachable_captions");
  }
  if (sv.record_kept_cuts) spawn_detached(rt, kept_cut_pass(ctx), "kept_cut_pass");
  AppConfig current = config;
  try {
    current = ctx.store->load();
  } catch (const std::exception&) {
    // The start-up snapshot stands in.
  }

  auto gating = migration_gate(ctx, pre_onboarding, options.force_migrate);
  const GateAnswer gate = co_await std::move(gating);
  if (gate == GateAnswer::held) {
    console.write("Migrations still pending — holding entity generation + workers.\n");
    console.write("HTTP API + photo server remain live so the app can drive the wizard.\n");
    spawn_detached(rt, post_onboarding_gate(ctx), "post_onboarding_gate");
  } else {
    auto generating = generate_startup_entities(ctx, registry, identity);
    co_await std::move(generating);
    auto seeding = seed_demo_data(ctx, current);
    co_await std::move(seeding);
    if (sv.start_background_workers) {
      auto start = [ctx, current, registry, identity] {
        return ctx.services->start_background_workers(current, registry, identity, ctx.state);
      };
      auto starting = on_pool(rt, std::move(start));
      const std::size_t n = co_await std::move(starting);
      console.write(fmt::format("Started {} background workers\n", n));
    }
  }

  std::optional<platform::ProcessHandle> app = tie_to_app(env);
  if (app) {
    logger()->info("[DAEMON_START] tied to {}: stops when it is gone", app_handle_label());
  } else {
    logger()->info("[DAEMON_START] no app named in {}: runs until stopped", "KW_APP_PID");
  }
  ShutdownSteps steps = default_shutdown_steps(
      port_file, current.tessaly_path.empty() ? std::nullopt
                                              : std::optional<std::string>(current.tessaly_path));
  steps.stop_accepting = [server] { server->stop(); };
  if (sv.shutdown_steps) sv.shutdown_steps(steps);
  spawn_detached(
      rt, watch_shutdown_signals(std::move(app), ctx.state, bound, steps, rt.blocking_pool(), out),
      "watch_shutdown_signals");
  if (options.idle_shutdown) {
    spawn_detached(rt,
                   idle_shutdown_watch(ctx.state, *options.idle_shutdown, bound,
                                       default_idle_probes(), steps, out),
                   "idle_shutdown_watch");
  }

  console.write("\nWatching for changes (Ctrl+C to stop)...\n");
  WatchTarget target;
  target.registry = registry;
  target.identity = identity;
  target.port = bound;
  target.remove_port_file = [port_file](std::uint16_t p) {
    daemon::remove_daemon_port_if_ours(port_file, p);
  };
  auto watching = watch_loop(ctx, std::move(target));
  co_await std::move(watching);
}

}  // namespace

std::pair<std::uint16_t, bool> choose_port(std::uint16_t requested, const Environment& env) {
  if (requested == 0 && !env.config_dir_set) return {edition::current().default_port, true};
  return {requested, false};
}

runtime::awaitable<void> run_daemon(runtime::Runtime& rt, const Environment& env,
                                    DaemonOptions options, std::ostream& console) {
  auto running = run_daemon(rt, env, options, console, default_startup_services(env));
  co_await std::move(running);
}

runtime::awaitable<void> run_daemon(runtime::Runtime& rt, const Environment& env,
                                    DaemonOptions options, std::ostream& out,
                                    StartupServices services) {
  // Its awaits of blocking work need a strand (see runtime/offload.h), which
  // the caller's executor need not be.
  auto strand = runtime::asio::make_strand(rt.io());
  auto body = daemon_body(rt, env, options, out, std::move(services));
  auto on_strand = runtime::asio::co_spawn(strand, std::move(body), runtime::use_awaitable);
  co_await std::move(on_strand);
}

}  // namespace tessaly::cli
