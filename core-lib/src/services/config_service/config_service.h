// The configuration file: where config.json lies, loading it through a
// cache with three legacy repairs, and saving it.
//
// The engine makes one ConfigStore from its start-up context and passes it
// by reference to the code that needs the configuration; the store's cache
// is the one process-wide configuration cache. Tests make their own store on
// a temporary folder.
//
// Every member may be called from any thread. load hands each caller its own
// copy; changes reach the file only through save or update. Errors are
// tessaly::Error with the context given below.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/src/environment.h"
#include "core/src/models/config/app_config.h"

namespace tessaly::services::config_service {

using models::config::AppConfig;
using models::config::ClaudeBackend;

class ConfigStore {
 public:
  // Keeps a copy of `env`; reads no file yet.
  explicit ConfigStore(const Environment& env);
  ConfigStore(const ConfigStore&) = delete;
  ConfigStore& operator=(const ConfigStore&) = delete;

  // Path of config.json: in the context's config_dir (KW_CONFIG_DIR) when
  // set, else in the edition's folder under the roaming application-data
  // folder. A config_dir naming another edition's configuration folder that
  // is gone follows the rename to this edition's folder beside it (however
  // it is spelt: "x/.tessaly/" is "x/.tessaly"). Its bytes are used as
  // given, UTF-8 or not. Creates the configuration folder as a side effect.
  std::filesystem::path config_path() const;

  // The configuration, or the defaults when config.json does not exist.
  // "Failed to read config file: ..." / "Failed to parse config file: ...".
  AppConfig load();

  // Writes the whole record, then caches it.
  void save(const AppConfig& config);

  // Writes the record without touching the cache. "Failed to write config file: ...".
  void write_file(const AppConfig& config) const;

  // Reads the configuration, lets `change` edit it and saves it, all under a
  // lock held by this process and a lock file beside config.json, so that no
  // concurrent change from this or another process is lost. The file is read
  // afresh (not from the cache) and repaired. Returns the saved record.
  // `change` must not call this store's update.
  AppConfig update(const std::function<void(AppConfig&)>& change);

  // Empties the cache, so that the next load reads the file.
  void invalidate();

  const Environment& environment() const { return env_; }

  // Runs `hook` in every update once its locks are held, just before it
  // reads the file, so a test can change the file at that moment. Tests only.
  void set_before_update_read_for_testing(std::function<void()> hook);

 private:
  // What identifies one version of config.json (see file_version in the source).
  struct FileVersion {
    bool missing = true;
    std::int64_t mtime_ns = 0;
    std::uint64_t inode = 0;
    std::uint64_t device = 0;
    bool operator==(const FileVersion&) const = default;
  };
  static FileVersion file_version(const std::filesystem::path& p);

  // The defaults for a missing file at `path`.
  AppConfig defaults_for(const std::filesystem::path& path) const;
  // The file at `path` read, parsed and repaired; true in `.second` when a
  // repair applied.
  std::pair<AppConfig, bool> read_repaired(const std::filesystem::path& path) const;
  bool repair(AppConfig& c) const;
  void write_to(const std::filesystem::path& path, const AppConfig& config) const;
  void remember(const AppConfig& c, const FileVersion& version);

  const Environment env_;

  std::shared_mutex cache_mu_;
  std::optional<AppConfig> record_;  // guarded by cache_mu_
  FileVersion version_;              // guarded by cache_mu_

  // Serialises read-modify-write within the process; the lock file does it
  // across processes. Taken once per update, never while already held.
  std::mutex update_mu_;
  std::function<void()> before_update_read_;  // set by tests before use
};

// The configuration, or the defaults when it cannot be loaded.
AppConfig load_or_defaults(ConfigStore& store);

// The media folders in effect for the loaded configuration (the defaults'
// when loading fails).
std::vector<std::string> current_media_folders(ConfigStore& store);

ClaudeBackend claude_backend_from_legacy(bool use_local_claude, std::string_view model);
// Whether an Ollama model name runs on Ollama's cloud (one of its tag's
// dash-separated words is "cloud"). Unicode white space around the name
// does not count.
bool is_cloud_model(std::string_view model);
// Whether a vision model is anything but the stock MiniCPM models.
bool is_custom_vlm_model(std::string_view model);

// The processor family of a machine hardware name (Environment::machine):
// Intel for x86 machines, AppleSilicon (the 64-bit ARM family) for aarch64
// ones; none for others.
std::optional<models::config::HostArch> host_arch_of_machine(std::string_view machine);

// Accessors that load the configuration from `store` and never fail.
std::optional<std::string> active_identity_id(ConfigStore& store);
std::optional<std::pair<std::string, std::filesystem::path>> active_identity_demo_root(
    ConfigStore& store);
models::config::AgentHarnessKind configured_agent_engine(ConfigStore& store);

}  // namespace tessaly::services::config_service
