// The configuration file: where config.json lies, loading it through a
// process-wide cache with three legacy repairs, and saving it.
//
// Every function may be called from any thread. load_config hands each
// caller its own copy; changes reach the file only through save_config or
// update_config. Errors are tessaly::Error with the context given below.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/models/config/app_config.h"

namespace tessaly::services::config_service {

using models::config::AppConfig;
using models::config::ClaudeBackend;

// Path of config.json: in KW_CONFIG_DIR when set, else in the edition's
// folder under the roaming application-data folder (or the legacy file in
// the profile folder). Creates the configuration folder as a side effect.
std::filesystem::path config_path();

// The configuration, or the defaults when config.json does not exist.
// "Failed to read config file: ..." / "Failed to parse config file: ...".
AppConfig load_config();

// Writes the whole record, then caches it.
void save_config(const AppConfig& config);

// Writes the record without touching the cache. "Failed to write config file: ...".
void write_config_file(const AppConfig& config);

// Reads the configuration, lets `change` edit it and saves it, all under a
// lock held by this process and a lock file beside config.json, so that no
// concurrent change from this or another process is lost. The file is read
// afresh (not from the cache). Returns the saved record.
AppConfig update_config(const std::function<void(AppConfig&)>& change);

// Empties the cache, so that the next load reads the file.
void invalidate_config_cache();

// The media folders in effect for the loaded configuration (the defaults'
// when loading fails).
std::vector<std::string> current_media_folders();

ClaudeBackend claude_backend_from_legacy(bool use_local_claude, std::string_view model);
// Whether an Ollama model name runs on Ollama's cloud (its tag has a "cloud" piece).
bool is_cloud_model(std::string_view model);
// Whether a vision model is anything but the stock MiniCPM models.
bool is_custom_vlm_model(std::string_view model);

// Accessors that load the configuration themselves and never fail.
std::optional<std::string> active_identity_id();
std::optional<std::pair<std::string, std::filesystem::path>> active_identity_demo_root();
models::config::AgentHarnessKind configured_agent_engine();

}  // namespace tessaly::services::config_service
