#include "core-lib/src/services/local_models/ollama_sidecar.h"

#include <fmt/format.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/src/error.h"
#include "core/src/log.h"
#include "platform/src/file_lock.h"
#include "platform/src/process.h"

namespace tessaly::services::local_models {
namespace {

namespace fs = std::filesystem;

auto logger() {
  return log::get("tessaly::services::local_models");
}

// Publishing the port is a courtesy to the other engines of the user: a
// failure is logged and the server is used all the same.
void publish_port(const fs::path& file, std::uint16_t port) {
  try {
    write_ollama_port_file(file, port);
  } catch (const std::exception& e) {
    logger()->warn("could not publish {}: {}", file.string(), describe(e));
  }
}

void adopt(const SidecarSettings& settings, std::uint16_t port) {
  logger()->info("Ollama already reachable on :{} — adopting it, not spawning", port);
  try {
    write_ollama_port_file(settings.address.port_file, port);
  } catch (const std::exception&) {
    // Adoption does not depend on the file; the next reader scans the ports.
  }
}

// Opens the log for appending once, so a log that cannot be written stops
// the launch before any decision, adopting included.
void check_log_file(const fs::path& log_file) {
  std::error_code ignored;
  fs::create_directories(log_file.parent_path(), ignored);
  std::ofstream out(log_file, std::ios::app);
  if (!out) {
    throw Error(fmt::format("Failed to open ollama log {}: cannot open it for appending",
                            log_file.string()));
  }
}

// Launches of the user's engines (and of several handles of one engine) run
// one after another. Two at once both find the port free and both start a
// child there; the one that loses the port ends, but its launch sees the
// winner answer and reports success for a dead child. One after another,
// the later launch finds the earlier server and adopts it. The lock sits
// beside the port file, which all of them share; where it cannot be made
// the launch goes on unguarded, as before there was a lock.
std::optional<platform::FileLock> take_launch_lock(const fs::path& port_file) {
  try {
    fs::create_directories(port_file.parent_path());
    return platform::FileLock(port_file.parent_path() / "ollama.launch.lock");
  } catch (const std::exception& e) {
    logger()->debug("ollama: launching without the launch lock: {}", describe(e));
    return std::nullopt;
  }
}

std::string wait_text(const SidecarSettings& settings) {
  const auto total = settings.ready_pause * settings.ready_checks;
  return fmt::format("{:g}s", static_cast<double>(total.count()) / 1000.0);
}

// Pauses and checks until `port` answers. Gives the failure text when it
// does not, after killing and reaping the child.
std::optional<std::string> wait_until_ready(const SidecarSettings& settings,
                                            platform::RunningChild& child, std::uint16_t port) {
  for (int check = 0; check < settings.ready_checks; ++check) {
    std::this_thread::sleep_for(settings.ready_pause);
    bool ended = false;
    try {
      ended = child.has_ended();
    } catch (const std::exception&) {
      // Unknown: go on waiting for the port.
    }
    // A child that has ended will never answer; whatever answers on its
    // port now is somebody else's server, not ours.
    if (ended) {
      return fmt::format("spawned on :{} (pid {}) but it ended before answering", port,
                         child.pid());
    }
    if (port_answers(port, settings.address.probe_limit)) return std::nullopt;
  }
  std::string failure = fmt::format("spawned on :{} (pid {}) but nothing answered within {}", port,
                                    child.pid(), wait_text(settings));
  try {
    child.kill();
    child.wait();
  } catch (const std::exception&) {
    // The handle's destructor tries once more.
  }
  return failure;
}

std::string bind_failure(const SidecarSettings& settings, const std::string& last_failure) {
  const auto& ports = settings.address.sidecar_ports;
  const std::string why =
      last_failure.empty() ? "every candidate was already in use (another macOS account's sidecar?)"
                           : last_failure;
  if (ports.size() < 2) {
    return fmt::format("Ollama sidecar could not bind :{} — {}. See {}",
                       ports.empty() ? 0 : ports.front(), why, settings.log_file.string());
  }
  return fmt::format("Ollama sidecar could not bind :{} or any of {}..{} — {}. See {}",
                     ports.front(), ports[1], ports.back() + 1, why, settings.log_file.string());
}

}  // namespace

SidecarSettings default_sidecar_settings(const fs::path& cache_folder,
                                         const fs::path& logs_folder) {
  SidecarSettings settings;
  settings.address = default_ollama_address(cache_folder);
  settings.log_file = logs_folder / "ollama-sidecar.log";
  return settings;
}

OllamaSidecar::~OllamaSidecar() {
  try {
    stop_ollama_sidecar(*this);
  } catch (const std::exception& e) {
    logger()->error("Error stopping Ollama on drop: {}", describe(e));
  }
}

bool OllamaSidecar::owns_child() const {
  std::lock_guard lock(mu_);
  return child_.has_value();
}

std::optional<fs::path> locate_ollama_binary(const fs::path& engine_exe) {
  const fs::path folder = engine_exe.parent_path();
  if (folder.empty()) return std::nullopt;
  std::vector<fs::path> candidates{folder / "ollama" / "ollama"};
  if (folder.has_parent_path() && folder.parent_path() != folder) {
    candidates.push_back(folder.parent_path() / "Resources" / "ollama" / "ollama");
  }
  for (const auto& candidate : candidates) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(candidate, ec))) return candidate;
  }
  return std::nullopt;
}

std::optional<fs::path> locate_ollama_binary() {
  auto exe = platform::current_executable();
  if (!exe) return std::nullopt;
  return locate_ollama_binary(*exe);
}

void launch_ollama_sidecar(OllamaSidecar& sidecar, const fs::path& binary) {
  const SidecarSettings& settings = sidecar.settings_;
  // Held for the whole launch, so launches and stops of one handle never
  // overlap.
  std::lock_guard lock(sidecar.mu_);
  if (sidecar.child_) {
    logger()->warn("Ollama sidecar already running");
    return;
  }
  logger()->info("Starting Ollama sidecar from: {}", binary.string());
  check_log_file(settings.log_file);
  auto launch_lock = take_launch_lock(settings.address.port_file);

  // A server that already answers (another engine's sidecar, this engine's
  // before a restart, the person's own) is adopted rather than started
  // twice: two servers would hold two copies of every loaded model.
  if (auto running = ollama_port(settings.address)) {
    adopt(settings, *running);
    return;
  }

  std::string last_failure;
  for (std::uint16_t port : settings.address.sidecar_ports) {
    if (port_answers(port, settings.address.probe_limit)) {
      logger()->info("ollama: :{} already in use, trying next", port);
      continue;
    }
    platform::RunningChild::Spec spec;
    spec.program = binary.string();
    spec.args = {"serve"};
    spec.set_env = {{"OLLAMA_HOST", fmt::format("127.0.0.1:{}", port)},
                    {"OLLAMA_KEEP_ALIVE", "5m"},
                    {"OLLAMA_NUM_PARALLEL", "2"},
                    {"OLLAMA_MAX_LOADED_MODELS", "2"}};
    spec.output_file = settings.log_file;
    std::optional<platform::RunningChild> child;
    try {
      child.emplace(platform::RunningChild::start(spec));
    } catch (const std::exception& e) {
      throw Error(fmt::format("Failed to start Ollama: {}", describe(e)));
    }
    if (auto failure = wait_until_ready(settings, *child, port)) {
      last_failure = *failure;
      logger()->warn("ollama: {}", last_failure);
      continue;
    }
    publish_port(settings.address.port_file, port);
    logger()->info("Ollama sidecar started on port {} (pid={}, log={})", port, child->pid(),
                   settings.log_file.string());
    sidecar.child_ = std::move(child);
    return;
  }
  throw Error(bind_failure(settings, last_failure));
}

void stop_ollama_sidecar(OllamaSidecar& sidecar) {
  std::optional<platform::RunningChild> child;
  {
    std::lock_guard lock(sidecar.mu_);
    child.swap(sidecar.child_);
  }
  if (!child) return;
  logger()->info("Stopping Ollama sidecar");
  try {
    child->kill();
  } catch (const std::exception& e) {
    throw Error(fmt::format("Failed to kill Ollama process: {}", describe(e)));
  }
  try {
    child->wait();
  } catch (const std::exception& e) {
    throw Error(fmt::format("Failed to wait for Ollama process: {}", describe(e)));
  }
  logger()->info("Ollama sidecar stopped");
}

bool ollama_server_alive(OllamaSidecar& sidecar) {
  {
    std::lock_guard lock(sidecar.mu_);
    if (sidecar.child_) {
      try {
        if (!sidecar.child_->has_ended()) return true;
      } catch (const std::exception&) {
        return true;  // the system cannot say: count it as running
      }
      sidecar.child_.reset();
    }
  }
  // Asked with the lock released: the probes take up to a few seconds.
  return ollama_port(sidecar.settings_.address).has_value();
}

}  // namespace tessaly::services::local_models
