// AppConfig: the engine's whole configuration for the one vault it serves,
// stored as one JSON object in config.json. Every part takes its own copy
// from the engine's configuration store (ConfigStore::load) and changes the
// stored record through the store's save or update.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/models/config/enums.h"
#include "core/src/models/config/identities.h"
#include "core/src/models/config/preferences.h"

namespace tessaly::models::config {

// Members in declaration order: the order config.json is written in. Members
// whose default is computed (install_id, life_domains) are filled by the
// readers only for an absent key, and by default_app_config().
struct AppConfig {
  bool onboarding_complete = false;
  std::int32_t onboarding_step = 0;
  std::string tessaly_path;
  std::optional<std::string> notes_path_override;
  std::optional<std::string> registry_path_override;
  std::optional<std::string> media_path_override;
  std::string vault_path;
  std::vector<std::string> selected_assets;
  bool photos_permission_granted = false;
  bool full_disk_access_granted = false;
  std::string active_tab = "timeline";
  std::string journal_path;
  std::string whisper_model = "large-v3-turbo";
  std::string whisper_language = "auto";
  bool whisper_translate = false;
  std::string whisper_initial_prompt;
  std::string vlm_model = "openbmb/minicpm-v4.5";
  bool vlm_model_pull_consent = false;
  std::optional<std::vector<std::string>> media_folders;
  std::uint32_t claude_schedule_hour = 23;
  std::optional<std::string> last_claude_run_date;
  std::string audio_input_device;
  std::vector<Identity> identities;
  std::optional<std::string> active_identity_id;
  std::vector<CloudSource> cloud_sources;
  std::vector<DeviceSource> device_sources;
  std::vector<AccountInfo> known_accounts;
  std::optional<std::string> current_account_token;  // credential
  std::optional<std::string> current_account_id;
  bool life_assets_migrated = false;
  std::vector<std::string> completed_migrations;
  bool show_hidden_photos = false;
  std::vector<LifeDomain> life_domains;
  bool time_rollups_enabled = false;
  std::string time_log_editor = "obsidian";
  bool auto_delete_recording_after_transcription = false;
  bool vault_sync_commit = true;
  bool vault_sync_push = false;
  bool gpu_only_transcription = false;
  bool cpu_only_transcription = false;
  bool use_apple_speech_beta = false;
  std::vector<BreadcrumbSource> breadcrumb_sources;
  std::optional<AppFeatures> features;
  bool triage_enabled = false;
  std::string triage_model = "qwen3:4b";
  bool triage_auto_reminders = false;
  std::uint32_t gpu_budget_gb = 0;
  std::string install_id;
  ClaudeBackend claude_backend = ClaudeBackend::Anthropic;
  AgentHarnessKind agent_harness = AgentHarnessKind::Claude;
  bool agent_harness_chosen = false;
  std::string claude_ollama_model = "gpt-oss:120b-cloud";
  bool use_local_claude = false;
  VlmBackend vlm_backend = VlmBackend::Ollama;
  std::string claude_swiftlm_model;
  ProcessingPolicy processing_policy;
  std::optional<std::string> dreamer_permission_mode;
  BrevantAsks brevant_asks;
  std::optional<std::string> locale;
  bool life_films = true;
  std::optional<std::string> vault_name;
  bool someone_elses = false;
};

const serial::Schema<AppConfig>& serial_schema(const AppConfig*);

// A fresh record: the defaults of every member and a new installation id.
AppConfig default_app_config();

// The per-key defaults the readers use for absent keys.
std::string default_active_tab();
std::string default_whisper_model();
std::string default_whisper_language();
std::string default_vlm_model();
std::vector<LifeDomain> default_life_domains();
std::string default_time_log_editor();
std::string default_triage_model();
std::string default_claude_ollama_model();

// A new installation id: nanoseconds since 1970 and a per-run number, both in
// lowercase hexadecimal, joined by "-".
std::string new_install_id();
// The same from a given time (nanoseconds since 1970; before 1970 counts as 0).
std::string install_id_at(std::int64_t seconds_since_epoch, std::uint32_t nanos,
                          std::uint64_t per_run);

// The whole text of config.json as a record; throws serial::SerialError with
// the line and column where reading stopped.
AppConfig parse_app_config(std::string_view text);
// config.json text: indented by `indent` spaces (0: compact), no final newline.
std::string serialize_app_config(const AppConfig& config, int indent = 2);

// The configuration as a JSON value (an object) and back. config_from_value
// consumes the value; errors carry no position.
nlohmann::json config_to_value(const AppConfig& config);
AppConfig config_from_value(nlohmann::json&& value);

// The computer's power state as last reported by the shell; "ac" at first.
PowerState power_state();
void set_power_state(PowerState state);

}  // namespace tessaly::models::config
