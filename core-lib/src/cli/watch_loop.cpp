#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core-lib/src/cli/startup_tasks.h"
#include "core-lib/src/daemon/index_tasks.h"
#include "core-lib/src/runtime/clock_timer.h"
#include "core-lib/src/runtime/offload.h"
#include "core/src/clock.h"
#include "core/src/error.h"
#include "core/src/log.h"

namespace tessaly::cli {
namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

auto logger() {
  return log::get("tessaly::cli");
}

std::string now_text() {
  return local_clock_time(clock().now());
}

// Whether the changes since the last tick call for an update: any change
// the watcher could not list, or a media file of the registry.
bool relevant_change(services::folder_changes::FolderSubscription* subscription) {
  if (!subscription) return true;
  const auto changed = services::folder_changes::take_changed_paths(*subscription);
  if (changed.overflow) return true;
  return std::any_of(changed.paths.begin(), changed.paths.end(), is_registry_media_path);
}

}  // namespace

bool is_registry_media_path(const fs::path& path) {
  auto it = path.begin();
  if (it == path.end() || *it != "Registry") return false;
  return std::any_of(std::next(it), path.end(), [](const fs::path& c) {
    return c == "photos" || c == "voice" || c == "media";
  });
}

bool incremental_update_due(bool watcher_live, bool relevant,
                            std::optional<Steady::duration> since_last) {
  return relevant || !watcher_live || !since_last || *since_last >= kUpdateAtLeastEvery;
}

runtime::awaitable<void> watch_loop(DaemonContext ctx, WatchTarget target) {
  const StartupServices& sv = *ctx.services;
  std::uint64_t tick = 0;
  bool entities_dirty = true;
  std::optional<Steady::time_point> last_update_at;
  runtime::Interval interval(kWatchTick);
  std::shared_ptr<services::folder_changes::FolderSubscription> subscription;
  if (target.registry.has_parent_path() && sv.subscribe_folder_changes) {
    subscription = sv.subscribe_folder_changes(target.registry.parent_path());
  }

  for (;;) {
    co_await interval.tick();
    ++tick;
    if (ctx.state->shutting_down) break;

    const bool relevant = relevant_change(subscription.get());
    const Steady::time_point now = clock().steady_now();
    std::optional<Steady::duration> since;
    if (last_update_at) since = now - *last_update_at;
    const bool live = sv.folder_changes_live && sv.folder_changes_live();
    const bool due = incremental_update_due(live, relevant, since);
    if (due) last_update_at = now;

    if (due) {
      auto read = ctx.state->registry().read();
      if (std::shared_ptr<RegistryIndex> index = read.index()) {
        std::uint64_t n = 0;
        std::string failure;
        try {
          auto updating = daemon::run_incremental_update(*ctx.rt, index,
                                                         [](std::uint32_t, std::string_view) {});
          n = co_await std::move(updating);
        } catch (const std::exception& e) {
          failure = describe(e);
        }
        if (!failure.empty()) {
          ctx.console->write(fmt::format("[{}] Error: {}\n", now_text(), failure));
        } else if (n > 0) {
          ctx.console->write(fmt::format("[{}] Re-indexed {} files\n", now_text(), n));
          ctx.state->events().emit("incremental-update", {{"count", n}});
          entities_dirty = true;
        }
      }
    }

    if (tick % 60 == 0 || (tick % 5 == 0 && entities_dirty)) {
      entities_dirty = false;
      auto read = ctx.state->registry().read();
      if (std::shared_ptr<RegistryIndex> index = read.index()) {
        EntityCounts c;
        std::string failure;
        try {
          auto work = [services = ctx.services, registry = target.registry,
                       identity = target.identity,
                       index] { return services->generate_entities(registry, identity, *index); };
          auto generating = runtime::offload(ctx.rt->blocking_pool(), std::move(work));
          c = co_await std::move(generating);
        } catch (const std::exception& e) {
          failure = describe(e);
        }
        if (!failure.empty()) {
          logger()->warn("Periodic entity refresh failed: {}", failure);
        } else {
          const std::uint64_t changes = c.people_created + c.people_updated + c.places_created +
                                        c.places_updated + c.groups_created + c.groups_updated;
          if (changes > 0) {
            ctx.console->write(
                fmt::format("[{}] Entity refresh: {} changes\n", now_text(), changes));
          }
          if (c.people_created + c.places_created + c.groups_created + c.events_created > 0) {
            ctx.state->events().emit("entity-generation-complete",
                                     {{"people_created", c.people_created},
                                      {"places_created", c.places_created},
                                      {"groups_created", c.groups_created},
                                      {"events_created", c.events_created}});
          }
        }
      }
    }
    if (target.after_tick) target.after_tick(tick);
  }
  if (target.remove_port_file) target.remove_port_file(target.port);
}

}  // namespace tessaly::cli
