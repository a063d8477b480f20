#include "core-lib/src/daemon/index_tasks.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <chrono>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <thread>

#include "core-lib/src/runtime/log_throttle.h"
#include "core-lib/src/runtime/offload.h"
#include "core-lib/src/services/registry_index/elapsed.h"
#include "core-lib/src/services/registry_index/incremental_update.h"
#include "core-lib/src/services/registry_index/registry_index.h"
#include "core-lib/src/services/registry_index/upkeep.h"
#include "core/src/error.h"
#include "core/src/log.h"

namespace tessaly::daemon {
namespace {

namespace ri = services::registry_index;
using Steady = std::chrono::steady_clock;

auto logger() {
  return log::get("tessaly::daemon");
}

// The rows the database holds now, read through a connection of its own:
// the engine's connection is busy for as long as the running rebuild, while
// a reader of the file sees the last committed table at once.
std::uint64_t committed_item_count(const RegistryIndex& index) {
  const std::string file = index.connection()->db.getFilename();
  SQLite::Database reader(file, SQLite::OPEN_READONLY);
  reader.setBusyTimeout(ri::kBusyTimeoutMs);
  SQLite::Statement q(reader, "SELECT COUNT(*) FROM registry_items");
  q.executeStep();
  return static_cast<std::uint64_t>(q.getColumn(0).getInt64());
}

// Lines from several threads (the rebuild's parse workers) stay whole.
struct Console {
  explicit Console(std::ostream& o) : out(o) {}
  std::ostream& out;
  std::mutex mu;
  void line(std::string_view text) {
    std::lock_guard lock(mu);
    out << text << '\n';
    out.flush();
  }
};

ProgressSink startup_sink(std::shared_ptr<runtime::EventEmitter> events,
                          std::shared_ptr<Console> console) {
  return [events = std::move(events), console = std::move(console)](std::uint32_t percent,
                                                                    std::string_view message) {
    {
      std::lock_guard lock(console->mu);
      emit_index_progress(*events, console->out, percent, message);
    }
  };
}

}  // namespace

void emit_index_progress(runtime::EventEmitter& events, std::ostream& console,
                         std::uint32_t percent, std::string_view message) {
  console << "  " << message << '\n';
  console.flush();
  events.emit("index-progress", {{"progress", percent}, {"message", message}});
}

void emit_rebuild_progress(runtime::EventEmitter& events, std::uint32_t percent,
                           std::string_view message) {
  events.emit("index-rebuild-progress", {{"progress_percent", percent}, {"message", message}});
}

runtime::awaitable<std::uint64_t> run_full_rebuild(runtime::Runtime& rt,
                                                   std::shared_ptr<RegistryIndex> index,
                                                   ProgressSink progress, RebuildExtras extras) {
  bool idle = false;
  if (!index->rebuild_in_progress.compare_exchange_strong(idle, true)) {
    logger()->warn("Registry index build already in progress, skipping");
    auto count = [index] { return committed_item_count(*index); };
    auto counting = runtime::offload(rt.blocking_pool(), std::move(count));
    co_return co_await std::move(counting);
  }
  const auto start = Steady::now();
  logger()->info("Building full registry index from {}", index->registry_folder().string());
  std::uint64_t built = 0;
  try {
    auto conn = index->connection();
    if (!extras.owner_identity_id) extras.owner_identity_id = index->owner_identity_id;
    auto work = [conn, registry = index->registry_folder(), notes = index->notes_folder(),
                 progress = std::move(progress), extras = std::move(extras)] {
      return ri::rebuild_full(*conn, registry, notes, progress, extras);
    };
    auto building = runtime::offload(rt.blocking_pool(), std::move(work));
    built = co_await std::move(building);
  } catch (...) {
    index->rebuild_in_progress = false;
    throw;
  }
  index->needs_rebuild = false;
  logger()->info("Built registry index with {} items in {}", built,
                 ri::format_elapsed(Steady::now() - start));
  index->rebuild_in_progress = false;
  co_return built;
}

runtime::awaitable<std::uint64_t> run_incremental_update(runtime::Runtime& rt,
                                                         std::shared_ptr<RegistryIndex> index,
                                                         ProgressSink progress) {
  if (index->rebuild_in_progress) {
    logger()->info("Full rebuild in progress, skipping incremental update");
    co_return 0;
  }
  const auto start = Steady::now();
  logger()->debug("Starting incremental registry index update");
  auto conn = index->connection();
  auto work = [conn, registry = index->registry_folder(), progress = std::move(progress)] {
    return ri::incremental_update(*conn, registry, progress);
  };
  auto updating = runtime::offload(rt.blocking_pool(), std::move(work));
  const std::uint64_t n = co_await std::move(updating);
  const std::string done = fmt::format("Incremental update complete: {} files re-indexed", n);
  if (n > 0 || runtime::throttle_per_key("index.incremental", done)) {
    logger()->info("Incremental update complete: {} files re-indexed in {}", n,
                   ri::format_elapsed(Steady::now() - start));
  }
  co_return n;
}

runtime::awaitable<void> init_registry_index(runtime::Runtime& rt,
                                             std::shared_ptr<DaemonState> state,
                                             IndexStartup startup) {
  auto console = std::make_shared<Console>(startup.console ? *startup.console : std::cerr);
  auto& pool = rt.blocking_pool();
  console->line("Initializing registry index...");
  state->set_startup_stage("Opening the registry index…");

  std::shared_ptr<RegistryIndex> index;
  try {
    auto open = [&startup] { return startup.open(startup.registry_folder); };
    auto opening = runtime::offload(pool, std::move(open));
    index = co_await std::move(opening);
  } catch (...) {
    state->set_startup_stage(std::nullopt);
    throw;
  }

  bool full = false;
  {
    // Scoped, so that the finished step holds no reference to the index.
    auto decide = [index] { return ri::needs_full_rebuild(*index) || ri::is_empty(*index); };
    auto deciding = runtime::offload(pool, std::move(decide));
    full = co_await std::move(deciding);
  }
  const ProgressSink sink = startup_sink(state->events_handle(), console);
  bool recreated = false;
  for (;;) {
    std::exception_ptr failure;
    std::string failure_text;
    bool damaged = false;
    try {
      if (full) {
        console->line("Building full index...");
        state->set_startup_stage("Building the index from your vault…");
        auto rebuilding = run_full_rebuild(rt, index, sink, startup.extras);
        const std::uint64_t n = co_await std::move(rebuilding);
        console->line(fmt::format("Indexed {} items", n));
      } else {
        console->line("Running incremental update...");
        state->set_startup_stage("Catching the index up with your vault…");
        auto updating = run_incremental_update(rt, index, sink);
        const std::uint64_t n = co_await std::move(updating);
        console->line(n > 0 ? fmt::format("Updated {} items", n) : "Index is up to date");
      }
    } catch (const std::exception& e) {
      failure = std::current_exception();
      failure_text = e.what();
      damaged = ri::is_corruption_error(e);
    }
    if (!failure) break;
    if (damaged && !recreated) {
      // Damage the open could not see (pages no schema statement reads):
      // the index is derived data, so it is set aside and built anew once.
      recreated = true;
      logger()->error("Registry index is damaged: {}. Backing up corrupt file and recreating.",
                      failure_text);
      console->line(fmt::format("Registry index is damaged ({}); rebuilding it", failure_text));
      const std::string file = index->connection()->db.getFilename();
      std::weak_ptr<ri::Connection> damaged_connection = index->connection();
      index.reset();
      auto reopen = [&startup, file, damaged_connection] {
        // The damaged connection must be closed before its file moves:
        // closing it later would delete the fresh database's log by name.
        // Its last other holder is the blocking job that just failed, which
        // lets go of it as it ends.
        const auto give_up = Steady::now() + std::chrono::seconds(5);
        while (!damaged_connection.expired()) {
          if (Steady::now() > give_up) {
            throw Error(
                "The damaged registry index is still in use; restart the engine to rebuild it");
          }
          std::this_thread::yield();
        }
        ri::back_up_corrupt_index(file);
        auto fresh = startup.open(startup.registry_folder);
        fresh->needs_rebuild = true;
        return fresh;
      };
      auto reopening = runtime::offload(pool, std::move(reopen));
      std::exception_ptr reopen_failure;
      try {
        index = co_await std::move(reopening);
      } catch (...) {
        reopen_failure = std::current_exception();
      }
      if (reopen_failure) {
        state->set_startup_stage(std::nullopt);
        std::rethrow_exception(reopen_failure);
      }
      full = true;
      continue;
    }
    logger()->error("[DAEMON_START] registry index reconciliation failed: {}", failure_text);
    console->line(fmt::format("error: registry index reconciliation failed: {}", failure_text));
    state->set_startup_stage(std::nullopt);
    std::rethrow_exception(failure);
  }

  // Crash clean-up: neither step keeps the engine from starting.
  auto tidy = [index, console] {
    try {
      const auto n = ri::reset_stale_processing(*index);
      if (n > 0) console->line(fmt::format("Scrubbed {} orphan processing entries", n));
    } catch (const std::exception& e) {
      console->line(fmt::format("Warning: failed to scrub orphan processing: {}", e.what()));
    }
    try {
      const auto n = ri::prune_orphaned_questions(*index);
      if (n > 0) console->line(fmt::format("Pruned {} orphaned question entries", n));
    } catch (const std::exception& e) {
      console->line(fmt::format("Warning: failed to prune orphaned questions: {}", e.what()));
    }
    return true;
  };
  auto tidying = runtime::offload(pool, std::move(tidy));
  co_await std::move(tidying);

  // Installing waits for readers of the slot, so it blocks: off the runtime.
  auto install = [state, index] {
    state->registry().install(index);
    return true;
  };
  auto installing = runtime::offload(pool, std::move(install));
  co_await std::move(installing);
  state->set_startup_stage(std::nullopt);
}

runtime::awaitable<void> rebuild_index_task(runtime::Runtime& rt,
                                            std::shared_ptr<DaemonState> state,
                                            RebuildExtras extras) {
  runtime::EventEmitter& events = state->events();
  events.emit("index-rebuild-started", nlohmann::json::object());
  auto read = state->registry().read();
  std::shared_ptr<RegistryIndex> index = read.index();
  if (!index) {
    events.emit("index-rebuild-error", {{"error", "Index not initialized"}});
    co_return;
  }
  emit_rebuild_progress(events, 0, "Waiting for index lock…");
  auto emitter = state->events_handle();
  ProgressSink sink = [emitter](std::uint32_t percent, std::string_view message) {
    emit_rebuild_progress(*emitter, percent, message);
  };
  std::uint64_t total = 0;
  std::string error;
  try {
    auto rebuilding = run_full_rebuild(rt, index, std::move(sink), std::move(extras));
    total = co_await std::move(rebuilding);
  } catch (const std::exception& e) {
    error = e.what();
    if (error.empty()) error = "the rebuild failed";
  }
  if (!error.empty()) {
    events.emit("index-rebuild-error", {{"error", error}});
    co_return;
  }
  auto reset = [index] {
    try {
      ri::reset_stale_processing(*index);
    } catch (const std::exception& e) {
      logger()->warn("Failed to reset stale processing entries after rebuild: {}", e.what());
    }
    return true;
  };
  auto resetting = runtime::offload(rt.blocking_pool(), std::move(reset));
  co_await std::move(resetting);
  events.emit("index-rebuild-complete", {{"total_items", total}});
}

void spawn_rebuild_index_task(runtime::Runtime& rt, std::shared_ptr<DaemonState> state,
                              RebuildExtras extras) {
  auto strand = runtime::asio::make_strand(rt.io());
  auto task = rebuild_index_task(rt, std::move(state), std::move(extras));
  runtime::asio::co_spawn(strand, std::move(task), [](std::exception_ptr e) {
    if (!e) return;
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      logger()->error("Index rebuild task failed: {}", ex.what());
    }
  });
}

}  // namespace tessaly::daemon
