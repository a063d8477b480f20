#include "core/src/models/config/app_config.h"

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>

#include "core/src/clock.h"
#include "core/src/models/config/credentials.h"
#include "core/src/serial/serial.h"

namespace tessaly::models::config {

using serial::Schema;

std::string default_active_tab() {
  return "timeline";
}
std::string default_whisper_model() {
  return "large-v3-turbo";
}
std::string default_whisper_language() {
  return "auto";
}
std::string default_vlm_model() {
  return "openbmb/minicpm-v4.5";
}
std::string default_time_log_editor() {
  return "obsidian";
}
std::string default_triage_model() {
  return "qwen3:4b";
}
std::string default_claude_ollama_model() {
  return "gpt-oss:120b-cloud";
}

std::vector<LifeDomain> default_life_domains() {
  return {
      {"Health", "Exercise, sleep, nutrition, medical appointments", "weekly", "\U0001F4AA"},
      {"Social", "Friends, community, social activities", "weekly", "\U0001F465"},
      {"Family", "Immediate and extended family relationships", "weekly",
       "\U0001F468\u200D\U0001F469\u200D\U0001F467"},
      {"Career", "Work projects, professional development, networking", "weekly", "\U0001F4BC"},
      {"Hobbies", "Personal interests, creative pursuits, learning", "monthly", "\U0001F3A8"},
      {"Home", "Maintenance, improvements, organization", "monthly", "\U0001F3E0"},
      {"Finances", "Budgeting, planning, tracking expenses", "monthly", "\U0001F4B0"},
      {"Business", "Side projects, freelance work, client relationships", "as_needed",
       "\U0001F4CA"},
      {"Living Life", "Collecting memories, reflecting on the past, life moments", "default",
       "\u2728"},
  };
}

std::string install_id_at(std::int64_t seconds, std::uint32_t nanos, std::uint64_t per_run) {
  unsigned __int128 total = 0;
  if (seconds >= 0) {
    total = static_cast<unsigned __int128>(seconds) * 1000000000u + nanos;
  }
  // Lowercase hexadecimal without leading zeros; a 128-bit value has no fmt form.
  std::string hex;
  do {
    hex.insert(hex.begin(), "0123456789abcdef"[static_cast<unsigned>(total & 0xF)]);
    total >>= 4;
  } while (total != 0);
  return fmt::format("{}-{:x}", hex, per_run);
}

std::string new_install_id() {
  using namespace std::chrono;
  auto since = tessaly::clock().now().time_since_epoch();
  auto secs = duration_cast<seconds>(since);
  auto nanos = duration_cast<nanoseconds>(since - secs);
  if (since.count() < 0) {
    secs = seconds(-1);
    nanos = nanoseconds(0);
  }
  // Any number that differs from run to run will do: nothing reads it back.
  int on_stack = 0;
  auto per_run = reinterpret_cast<std::uintptr_t>(&on_stack) ^ 0xdeadbeefULL;
  return install_id_at(secs.count(), static_cast<std::uint32_t>(nanos.count()), per_run);
}

AppConfig default_app_config() {
  AppConfig c;
  c.life_domains = default_life_domains();
  c.install_id = new_install_id();
  return c;
}

const Schema<AppConfig>& serial_schema(const AppConfig*) {
  static const Schema<AppConfig> s("AppConfig", [](auto& s) {
    using C = AppConfig;
    s.field("onboarding_complete", &C::onboarding_complete).required();
    s.field("onboarding_step", &C::onboarding_step).required();
    s.field("tessaly_path", &C::tessaly_path);
    s.field("notes_path_override", &C::notes_path_override);
    s.field("registry_path_override", &C::registry_path_override);
    s.field("media_path_override", &C::media_path_override);
    s.field("vault_path", &C::vault_path);
    s.field("selected_assets", &C::selected_assets).required();
    s.field("photos_permission_granted", &C::photos_permission_granted).required();
    s.field("full_disk_access_granted", &C::full_disk_access_granted).required();
    s.field("active_tab", &C::active_tab).default_to(default_active_tab);
    s.field("journal_path", &C::journal_path);
    s.field("whisper_model", &C::whisper_model).default_to(default_whisper_model);
    s.field("whisper_language", &C::whisper_language).default_to(default_whisper_language);
    s.field("whisper_translate", &C::whisper_translate);
    s.field("whisper_initial_prompt", &C::whisper_initial_prompt);
    s.field("vlm_model", &C::vlm_model).default_to(default_vlm_model);
    s.field("vlm_model_pull_consent", &C::vlm_model_pull_consent);
    s.field("media_folders", &C::media_folders);
    s.field("claude_schedule_hour", &C::claude_schedule_hour);
    s.field("last_claude_run_date", &C::last_claude_run_date);
    s.field("audio_input_device", &C::audio_input_device);
    s.field("identities", &C::identities);
    s.field("active_identity_id", &C::active_identity_id);
    s.field("cloud_sources", &C::cloud_sources);
    s.field("device_sources", &C::device_sources);
    s.field("known_accounts", &C::known_accounts);
    s.field("current_account_token", &C::current_account_token).transform(&kCredential);
    s.field("current_account_id", &C::current_account_id);
    s.field("life_assets_migrated", &C::life_assets_migrated);
    s.field("completed_migrations", &C::completed_migrations);
    s.field("show_hidden_photos", &C::show_hidden_photos);
    s.field("life_domains", &C::life_domains).default_to(default_life_domains);
    s.field("time_rollups_enabled", &C::time_rollups_enabled);
    s.field("time_log_editor", &C::time_log_editor).default_to(default_time_log_editor);
    s.field("auto_delete_recording_after_transcription",
            &C::auto_delete_recording_after_transcription);
    s.field("vault_sync_commit", &C::vault_sync_commit);
    s.field("vault_sync_push", &C::vault_sync_push);
    s.field("gpu_only_transcription", &C::gpu_only_transcription);
    s.field("cpu_only_transcription", &C::cpu_only_transcription);
    s.field("use_apple_speech_beta", &C::use_apple_speech_beta);
    s.field("breadcrumb_sources", &C::breadcrumb_sources);
    s.field("features", &C::features);
    s.field("triage_enabled", &C::triage_enabled);
    s.field("triage_model", &C::triage_model).default_to(default_triage_model);
    s.field("triage_auto_reminders", &C::triage_auto_reminders);
    s.field("gpu_budget_gb", &C::gpu_budget_gb);
    s.field("install_id", &C::install_id).default_to(new_install_id);
    s.field("claude_backend", &C::claude_backend);
    s.field("agent_harness", &C::agent_harness);
    s.field("agent_harness_chosen", &C::agent_harness_chosen);
    s.field("claude_ollama_model", &C::claude_ollama_model)
        .alias("ollama_model")
        .default_to(default_claude_ollama_model);
    s.field("use_local_claude", &C::use_local_claude).skip_if_false();
    s.field("vlm_backend", &C::vlm_backend);
    s.field("claude_swiftlm_model", &C::claude_swiftlm_model).alias("swiftlm_llm_model");
    s.field("processing_policy", &C::processing_policy);
    s.field("dreamer_permission_mode", &C::dreamer_permission_mode);
    s.field("brevant_asks", &C::brevant_asks);
    s.field("locale", &C::locale).skip_if_empty();
    s.field("life_films", &C::life_films);
    s.field("vault_name", &C::vault_name).skip_if_empty();
    s.field("someone_elses", &C::someone_elses).skip_if_false();
  });
  return s;
}

AppConfig parse_app_config(std::string_view text) {
  return serial::read_json_text<AppConfig>(text);
}

std::string serialize_app_config(const AppConfig& config, int indent) {
  return serial::write_json_text(config, serial::JsonStyle{indent});
}

nlohmann::json config_to_value(const AppConfig& config) {
  nlohmann::json out;
  serial::write_json_value(config, out);
  return out;
}

AppConfig config_from_value(nlohmann::json&& value) {
  return serial::read_json_value<AppConfig>(value);
}

namespace {
// One byte of process-wide state; the last store wins.
std::atomic<PowerState> g_power_state{PowerState::Ac};
}  // namespace

PowerState power_state() {
  return g_power_state.load(std::memory_order_relaxed);
}

void set_power_state(PowerState state) {
  g_power_state.store(state, std::memory_order_relaxed);
}

}  // namespace tessaly::models::config
