#include "core-lib/src/folder_keeper/folder_keeper.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "core/src/clock.h"
#include "core/src/edition.h"
#include "core/src/files/atomic_write.h"
#include "core/src/log.h"
#include "platform/src/file_lock.h"
#include "platform/src/process.h"

namespace tessaly::folder_keeper {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPreferred = "tessaly";
constexpr std::string_view kLockFile = "folder-keeper.lock";

auto logger() {
  return log::get("tessaly::folder_keeper");
}

struct KeeperState {
  fs::path vault_root;
  KeeperIdentity me;
  std::string device;
  std::mutex mu;
  std::optional<Lease> holder;                                     // guarded by mu
  std::optional<std::chrono::steady_clock::time_point> last_pass;  // guarded by mu
};

std::once_flag state_once;
KeeperState* state = nullptr;  // set once, never freed: it lives as long as the process
std::atomic<bool> started{false};
std::atomic<bool> holding{false};

bool is_mine(const Lease& lease, const KeeperIdentity& me) {
  return lease.pid == me.pid && lease.brand == me.brand;
}

Lease fresh_lease(const KeeperIdentity& me, std::int64_t now) {
  return Lease{me.brand, me.app, me.pid, me.port, now, now, std::nullopt};
}

std::int64_t unix_now() {
  using namespace std::chrono;
  return duration_cast<seconds>(clock().now().time_since_epoch()).count();
}

fs::path lease_file(const fs::path& dir, std::string_view device) {
  return dir / ("folder-keeper." + std::string(device) + ".json");
}

std::optional<Lease> read_lease(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;  // missing or unreadable: no lease
  std::stringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return parse_lease(text.str());
}

}  // namespace

LeaseDecision decide_lease(const std::optional<Lease>& lease, const KeeperIdentity& me,
                           std::int64_t now, bool holder_alive) {
  if (!lease) return Hold{std::nullopt, fresh_lease(me, now)};
  if (is_mine(*lease, me)) {
    const auto& w = lease->wanted_by;
    if (w && now - w->at <= kStaleAfterSecs && w->pid != me.pid && w->brand == kPreferred &&
        me.brand != kPreferred) {
      return HandOver{*w};
    }
    Lease renewed = fresh_lease(me, now);
    renewed.since = lease->since;
    return Hold{std::nullopt, renewed};
  }
  if (!holder_alive) return Hold{TookOver{*lease, "its process has ended"}, fresh_lease(me, now)};
  if (now - lease->heartbeat > kStaleAfterSecs) {
    return Hold{TookOver{*lease, "no heartbeat for over 150 s"}, fresh_lease(me, now)};
  }
  if (me.brand == kPreferred && lease->brand != kPreferred) {
    Lease asking = *lease;
    asking.wanted_by = Wanted{me.brand, me.pid, now};
    return Follow{*lease, true, asking};
  }
  return Follow{*lease, false, *lease};
}

fs::path lease_dir(const fs::path& vault_root) {
  std::error_code ec;
  if (fs::is_directory(vault_root / ".git", ec)) return vault_root / ".git";
  return vault_root / ".tmp";
}

KeeperIdentity own_identity(std::uint16_t port) {
  const auto& e = edition::current();
  return {std::string(e.id), std::string(e.display_name),
          static_cast<std::uint32_t>(platform::current_pid()), port};
}

std::string lease_text(const Lease& lease) {
  nlohmann::ordered_json j;
  j["brand"] = lease.brand;
  j["app"] = lease.app;
  j["pid"] = lease.pid;
  j["port"] = lease.port;
  j["since"] = lease.since;
  j["heartbeat"] = lease.heartbeat;
  if (lease.wanted_by) {
    nlohmann::ordered_json w;
    w["brand"] = lease.wanted_by->brand;
    w["pid"] = lease.wanted_by->pid;
    w["at"] = lease.wanted_by->at;
    j["wanted_by"] = std::move(w);
  }
  return j.dump(2);
}

std::optional<Lease> parse_lease(std::string_view text) {
  // get<> throws on a missing member or a wrong type: that is no lease.
  try {
    const auto j = nlohmann::json::parse(text);
    Lease l;
    l.brand = j.at("brand").get<std::string>();
    l.app = j.at("app").get<std::string>();
    l.pid = j.at("pid").get<std::uint32_t>();
    l.port = j.at("port").get<std::uint16_t>();
    l.since = j.at("since").get<std::int64_t>();
    l.heartbeat = j.at("heartbeat").get<std::int64_t>();
    if (auto w = j.find("wanted_by"); w != j.end() && !w->is_null()) {
      l.wanted_by = Wanted{w->at("brand").get<std::string>(), w->at("pid").get<std::uint32_t>(),
                           w->at("at").get<std::int64_t>()};
    }
    for (const char* n : {"pid", "port", "since", "heartbeat"}) {
      if (!j.at(n).is_number_integer()) return std::nullopt;
    }
    return l;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void start_folder_keeper(const fs::path& vault_root, std::uint16_t port, std::string device) {
  bool installed = false;
  std::call_once(state_once, [&] {
    state = new KeeperState{vault_root, own_identity(port), std::move(device), {}, {}, {}};
    installed = true;
  });
  if (!installed) return;
  started = true;
  acquire_folder_keeper();
}

void acquire_folder_keeper() {
  if (!state) return;
  const fs::path dir = lease_dir(state->vault_root);
  const bool was_holding = holding;
  const std::int64_t now = unix_now();
  const fs::path file = lease_file(dir, state->device);
  LeaseDecision decision;
  try {
    fs::create_directories(dir);
    platform::FileLock lock(dir / kLockFile);
    const std::optional<Lease> lease = read_lease(file);
    const bool alive = !lease || is_mine(*lease, state->me) ||
                       platform::is_pid_running(static_cast<std::int32_t>(lease->pid));
    decision = decide_lease(lease, state->me, now, alive);
    if (std::holds_alternative<HandOver>(decision)) {
      std::error_code ignored;
      fs::remove(file, ignored);
    } else {
      const Lease& write = std::holds_alternative<Hold>(decision)
                               ? std::get<Hold>(decision).write
                               : std::get<Follow>(decision).write;
      if (!lease || !(*lease == write)) files::write_file_atomic(file, lease_text(write));
    }
  } catch (const std::exception& e) {
    logger()->warn(
        "folder-keeper: cannot read or write the lease in {}: {} — keeping the jobs here",
        dir.string(), e.what());
    holding = true;
    std::lock_guard lock(state->mu);
    state->last_pass = clock().steady_now();
    return;
  }
  std::optional<Lease> holder;
  if (auto* h = std::get_if<Hold>(&decision)) {
    if (h->took_over) {
      logger()->warn("folder-keeper: took over this folder's shared jobs from {} (pid {}): {}",
                     h->took_over->from.app, h->took_over->from.pid, h->took_over->reason);
    } else if (!was_holding) {
      logger()->info(
          "folder-keeper: this daemon keeps the folder's shared jobs (git, record checks)");
    }
    holder = fresh_lease(state->me, now);
  } else if (auto* o = std::get_if<HandOver>(&decision)) {
    logger()->info("folder-keeper: handed the folder's shared jobs to {} (pid {})", o->to.brand,
                   o->to.pid);
  } else {
    auto& f = std::get<Follow>(decision);
    if (was_holding || f.asked) {
      logger()->info("folder-keeper: {} (pid {}) keeps this folder's shared jobs{}", f.holder.app,
                     f.holder.pid, f.asked ? "; asked it to hand them over" : "");
    }
    holder = f.holder;
  }
  holding = std::holds_alternative<Hold>(decision);
  std::lock_guard lock(state->mu);
  state->holder = std::move(holder);
  state->last_pass = clock().steady_now();
}

void release_folder_keeper() {
  if (!state) return;
  holding = false;
  const fs::path dir = lease_dir(state->vault_root);
  bool removed = false;
  try {
    // The folder is not made here: with no folder there is no lease to give up.
    if (!fs::is_directory(dir)) return;
    platform::FileLock lock(dir / kLockFile);
    const fs::path file = lease_file(dir, state->device);
    if (auto lease = read_lease(file); lease && is_mine(*lease, state->me)) {
      std::error_code ignored;
      fs::remove(file, ignored);
      removed = true;
    }
  } catch (const std::exception&) {
    return;
  }
  if (removed) logger()->info("folder-keeper: released this folder's shared jobs on the way out");
}

bool is_folder_keeper() {
  if (!started) return true;
  if (!holding) return false;
  std::lock_guard lock(state->mu);
  return state->last_pass &&
         clock().steady_now() - *state->last_pass < std::chrono::seconds(kStaleAfterSecs);
}

}  // namespace tessaly::folder_keeper
