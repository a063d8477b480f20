#include "core-lib/src/startup/one_per_vault.h"

#include <fmt/format.h>

#include <algorithm>
#include <thread>

#include "core-lib/src/startup/startup_log.h"
#include "platform/src/process.h"

namespace tessaly::startup {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr milliseconds kPollInterval{250};

// Paths compared component by component: "a//b/" is "a/b".
bool same_path(const fs::path& a, const fs::path& b) {
  return (a.lexically_normal() / "") == (b.lexically_normal() / "");
}

// The working folder as the kernel reports it for a process that made it
// its own: links resolved. Unchanged when it cannot be resolved.
fs::path resolved(const fs::path& folder) {
  std::error_code ec;
  auto real = fs::weakly_canonical(folder, ec);
  return ec ? folder : real;
}

// A duration as "15s", "1.5s", "250ms".
std::string duration_text(milliseconds d) {
  if (d.count() % 1000 == 0) return fmt::format("{}s", d.count() / 1000);
  if (d.count() >= 1000) {
    std::string text = fmt::format("{:.3f}", static_cast<double>(d.count()) / 1000.0);
    while (text.back() == '0') text.pop_back();
    return text + "s";
  }
  return fmt::format("{}ms", d.count());
}

struct Found {
  int32_t pid;
  std::optional<uint64_t> run_seconds;
};

std::vector<Found> engines_of_this_vault(const fs::path& own_exe, const fs::path& own_cwd) {
  const int32_t self = platform::current_pid();
  const uint32_t user = platform::current_user_id();
  std::vector<Found> out;
  for (const auto& p : platform::list_processes(own_exe)) {
    if (p.pid == self || p.user_id != user) continue;
    if (is_engine_of_this_vault(p.executable, p.args, p.working_dir, own_exe, own_cwd)) {
      out.push_back({p.pid, p.run_seconds});
    }
  }
  return out;
}

bool contains(const std::vector<Found>& list, int32_t pid) {
  return std::any_of(list.begin(), list.end(), [&](const Found& f) { return f.pid == pid; });
}

}  // namespace

bool is_engine_of_this_vault(const std::optional<fs::path>& exe,
                             const std::vector<std::string>& args,
                             const std::optional<fs::path>& cwd, const fs::path& own_exe,
                             const fs::path& own_cwd) {
  return exe && same_path(*exe, own_exe) && args.size() >= 2 && args[1] == "daemon" && cwd &&
         same_path(*cwd, own_cwd);
}

unsigned stop_earlier_daemons(const fs::path& agent_cwd, milliseconds grace,
                              const StopOptions& options) {
  const auto own_exe =
      options.own_executable ? options.own_executable : platform::current_executable();
  if (!own_exe) return 0;
  const fs::path own_cwd = resolved(agent_cwd);
  const Clock& clock = options.clock ? *options.clock : tessaly::clock();
  const auto pause =
      options.pause ? options.pause : [](milliseconds d) { std::this_thread::sleep_for(d); };
  const auto& log = startup_log();

  const std::vector<Found> collected = engines_of_this_vault(*own_exe, own_cwd);
  if (collected.empty()) return 0;
  for (const Found& f : collected) {
    log->warn(
        "one daemon per vault: pid {} already serves this vault (started {} s ago); stopping it "
        "before this one starts",
        f.pid, f.run_seconds.value_or(0));
    platform::request_process_stop(f.pid);
  }

  const auto deadline = clock.steady_now() + grace;
  for (;;) {
    pause(kPollInterval);
    // Only processes that still are engines of this vault: a pid the
    // system gave to another process meanwhile is not touched.
    const auto now_running = engines_of_this_vault(*own_exe, own_cwd);
    std::vector<int32_t> left;
    for (const Found& f : collected) {
      if (contains(now_running, f.pid)) left.push_back(f.pid);
    }
    if (left.empty()) break;
    if (clock.steady_now() >= deadline) {
      for (int32_t pid : left) {
        log->warn("one daemon per vault: pid {} did not stop within {}; forcing it", pid,
                  duration_text(grace));
        platform::kill_process(pid);
      }
      break;
    }
  }
  return static_cast<unsigned>(collected.size());
}

}  // namespace tessaly::startup
