// The engine's own Ollama server, the sidecar: a child process started
// from the executable shipped beside the engine, or a server that already
// listens and is adopted. The handle owns at most one child; the last
// reference to the handle stops it.
//
// launch, stop and the liveness check block (they start programs, probe
// ports and pause), so asynchronous callers run them on the blocking pool.
// Any thread; calls on one handle run one after another under its lock.
#pragma once

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>

#include "core-lib/src/services/local_models/ollama_address.h"
#include "platform/src/child_process.h"

namespace tessaly::services::local_models {

struct SidecarSettings {
  OllamaAddress address;
  // `ollama-sidecar.log` in the logs folder: the child's standard output and
  // standard error, appended.
  std::filesystem::path log_file;
  // After starting a child, how often to check whether its port answers and
  // how long to pause before each check.
  int ready_checks = 20;
  std::chrono::milliseconds ready_pause{250};
};

// The engine's settings: the address of default_ollama_address and the log
// file in `logs_folder`.
SidecarSettings default_sidecar_settings(const std::filesystem::path& cache_folder,
                                         const std::filesystem::path& logs_folder);

// The handle of one Ollama server the engine started or adopted. A new
// handle has started nothing. Shared by std::shared_ptr between the daemon
// state and the tasks that launch or check it; destroying it stops its child
// as stop_ollama_sidecar does, logging "Error stopping Ollama on drop: "
// with the error when that fails.
class OllamaSidecar {
 public:
  explicit OllamaSidecar(SidecarSettings settings) : settings_(std::move(settings)) {}
  ~OllamaSidecar();
  OllamaSidecar(const OllamaSidecar&) = delete;
  OllamaSidecar& operator=(const OllamaSidecar&) = delete;

  const SidecarSettings& settings() const { return settings_; }
  // Whether the handle owns a child (which may have ended unnoticed).
  bool owns_child() const;

 private:
  friend void launch_ollama_sidecar(OllamaSidecar&, const std::filesystem::path&);
  friend void stop_ollama_sidecar(OllamaSidecar&);
  friend bool ollama_server_alive(OllamaSidecar&);

  const SidecarSettings settings_;
  mutable std::mutex mu_;
  std::optional<platform::RunningChild> child_;  // guarded by mu_
};

// The path of the Ollama executable shipped beside the engine whose
// executable is `engine_exe`: <its folder>/ollama/ollama, else
// <the folder above>/Resources/ollama/ollama; none when neither exists.
std::optional<std::filesystem::path> locate_ollama_binary(const std::filesystem::path& engine_exe);
// The same beside this process's own executable.
std::optional<std::filesystem::path> locate_ollama_binary();

// Makes sure `sidecar`'s server runs: with a child in the handle it does
// nothing; when a server already answers (ollama_port) it adopts it,
// rewriting the port file, and the handle stays empty; otherwise it starts
// `binary serve` on the first free sidecar port, waits until the port
// answers, publishes the port and keeps the child. The decision and the
// start hold a lock file beside the port file (ollama.launch.lock), so
// launches of all the user's engines run one after another. Throws
// tessaly::Error with the text to show when no server could be started.
void launch_ollama_sidecar(OllamaSidecar& sidecar, const std::filesystem::path& binary);

// Kills the handle's child and waits for it; nothing without one. Throws
// tessaly::Error when killing or waiting fails.
void stop_ollama_sidecar(OllamaSidecar& sidecar);

// Whether Ollama can be reached: the handle's child is still running (or
// the system cannot say), or else a server answers (ollama_port). A child
// found ended is forgotten.
bool ollama_server_alive(OllamaSidecar& sidecar);

}  // namespace tessaly::services::local_models
