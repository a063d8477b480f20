#include "core-lib/src/startup/config_corrections.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <sstream>

#include "core-lib/src/services/config_service/media_folders.h"
#include "core-lib/src/startup/startup_log.h"
#include "core/src/error.h"
#include "core/src/models/config/features.h"
#include "core/src/models/config/vault_folders.h"
#include "core/src/text/utf8.h"
#include "platform/src/system.h"

namespace tessaly::startup {
namespace {

using models::config::AppConfig;
using models::config::ClaudeBackend;
using models::config::HostArch;
using models::config::VlmBackend;
using services::config_service::ConfigStore;

constexpr std::string_view kReseedMarker = "v0.11_vlm_backend_reseed";
constexpr std::string_view kGpuMarker = "v0.2.0_windows_gpu_transcription";

template <class E>
std::string_view name_of(E value) {
  return serial::display_name(value);
}

// The two captioning models that only Ollama's library serves, compared
// without case and without a trailing ":latest".
bool is_ollama_library_model(std::string_view model) {
  std::string m(model);
  std::transform(m.begin(), m.end(), m.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  constexpr std::string_view latest = ":latest";
  if (m.size() >= latest.size() && m.compare(m.size() - latest.size(), latest.size(), latest) == 0)
    m.resize(m.size() - latest.size());
  return m == "openbmb/minicpm-v4.5" || m == "openbmb/minicpm-o4.5";
}

bool is_hf_shaped(std::string_view model) {
  return model.find('/') != std::string_view::npos;
}

// config.json's text; empty when the file cannot be read or is not UTF-8.
std::string read_raw_config(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return {};
  std::string raw = std::move(text).str();
  return text::is_valid_utf8(raw) ? raw : std::string();
}

AppConfig load_with(ConfigStore& store, std::string_view context) {
  return with_context(context, [&] { return store.load(); });
}

void save_with(ConfigStore& store, const AppConfig& config, std::string_view context) {
  with_context(context, [&] { store.save(config); });
}

// Applies `decision` to `config` and logs its line.
void apply(const ReseedDecision& decision, AppConfig& config, std::uint32_t ram_gb, HostArch arch) {
  const auto& log = startup_log();
  if (const auto* seed = std::get_if<ReseedSeed>(&decision)) {
    log->info(
        "vlm_backend_reseed: seeding from defaults (ram_gb={}, arch={}) — backend={}, model={}",
        ram_gb, name_of(arch), name_of(seed->pick.vlm_backend), seed->pick.vlm_model);
    config.vlm_model = seed->pick.vlm_model;
    if (config.claude_swiftlm_model.empty())
      config.claude_swiftlm_model = seed->pick.claude_swiftlm_model;
    config.vlm_backend = seed->pick.vlm_backend;
  } else if (const auto* hf = std::get_if<ReseedRepairOllamaHf>(&decision)) {
    log->warn(
        "vlm_backend_reseed: repairing Ollama backend with HF-shaped model — setting backend={}, "
        "model={}",
        name_of(hf->backend), hf->model);
    config.vlm_backend = hf->backend;
    config.vlm_model = hf->model;
  } else if (const auto* sw = std::get_if<ReseedRepairSwiftlmOllamaShaped>(&decision)) {
    log->warn(
        "vlm_backend_reseed: repairing Swiftlm backend with ollama-shaped model — setting "
        "backend={}, model={}",
        name_of(sw->backend), sw->model);
    config.vlm_backend = sw->backend;
    config.vlm_model = sw->model;
  } else if (const auto* flip = std::get_if<ReseedFlipToOllama>(&decision)) {
    log->warn(
        "vlm_backend_reseed: '{}' is ollama-only (SwiftLM would hit a Hugging Face auth wall "
        "loading it) — flipping backend to Ollama, keeping the model",
        flip->model);
    config.vlm_backend = VlmBackend::Ollama;
  } else {
    log->info("vlm_backend_reseed: config already consistent (backend={}, model={}), nothing to do",
              name_of(config.vlm_backend), config.vlm_model);
  }
}

void local_ai_only_form(ConfigStore& store) {
  AppConfig config = load_with(store, "local_ai_only_in_kw: load config");
  bool changed = false;
  if (config.claude_backend != ClaudeBackend::Anthropic) {
    startup_log()->info(
        "local_ai_only_in_kw: claude_backend {} needs Ollama/SwiftLM, which this app does not "
        "ship; moving it back to Claude (Anthropic)",
        name_of(config.claude_backend));
    config.claude_backend = ClaudeBackend::Anthropic;
    changed = true;
  }
  if (config.features && config.features->caption_photos) {
    startup_log()->info(
        "local_ai_only_in_kw: caption_photos was on, but this app has no vision runtime; turning "
        "it off (photos are still read with Apple Vision OCR)");
    config.features->caption_photos = false;
    changed = true;
  }
  if (changed) save_with(store, config, "local_ai_only_in_kw: save config");
}

void photo_reading_form(ConfigStore& store, const edition::Edition& edition) {
  AppConfig config = load_with(store, "photo reading: load config");
  auto features = models::config::features_for_edition(config, edition.id);
  const auto media = services::config_service::effective_media_folders(config.media_folders,
                                                                       store.environment().home);
  bool changed = false;
  if (!media.empty() && !features.capture_photos) {
    startup_log()->info(
        "photo reading: this PC's photo folders are read; turning capture_photos on");
    features.capture_photos = true;
    config.features = features;
    changed = true;
  }
  if (features.capture_photos && !features.caption_photos) {
    startup_log()->info(
        "photo reading: photos are a source but caption_photos was off; turning it on");
    features.caption_photos = true;
    config.features = features;
    changed = true;
  }
  if (features.capture_photos && !config.vlm_model_pull_consent) {
    startup_log()->info(
        "photo reading: allowing the first download of the photo model '{}' "
        "(vlm_model_pull_consent)",
        config.vlm_model);
    config.vlm_model_pull_consent = true;
    changed = true;
  }
  if (changed) save_with(store, config, "photo reading: save config");
}

}  // namespace

ReseedDecision decide_vlm_backend_reseed(std::string_view raw_config, const AppConfig& config,
                                         std::uint32_t ram_gb, HostArch arch) {
  const bool names_backend = raw_config.find("\"vlm_backend\":") != std::string_view::npos ||
                             raw_config.find("\"vlm_backend\" :") != std::string_view::npos;
  if (!names_backend) return ReseedSeed{models::config::default_model_matrix(ram_gb, arch)};

  const std::string& model = config.vlm_model;
  const bool intel = arch == HostArch::Intel;
  if (config.vlm_backend == VlmBackend::Swiftlm) {
    if (is_ollama_library_model(model)) return ReseedFlipToOllama{model};
    if (is_hf_shaped(model)) return ReseedConsistent{};
    if (intel) return ReseedRepairSwiftlmOllamaShaped{VlmBackend::Ollama, model};
    return ReseedRepairSwiftlmOllamaShaped{
        VlmBackend::Swiftlm, models::config::default_model_matrix(ram_gb, arch).vlm_model};
  }
  if (!is_hf_shaped(model) || is_ollama_library_model(model)) return ReseedConsistent{};
  if (intel) {
    return ReseedRepairOllamaHf{VlmBackend::Ollama,
                                models::config::default_model_matrix(ram_gb, arch).vlm_model};
  }
  return ReseedRepairOllamaHf{VlmBackend::Swiftlm, model};
}

void vlm_backend_reseed(ConfigStore& store) {
  // This build passes the Intel family whatever the processor, as the
  // Windows build does: the recommendations for it are the Ollama ones.
  vlm_backend_reseed(store, platform::total_ram_gb(), HostArch::Intel);
}

void vlm_backend_reseed(ConfigStore& store, std::uint32_t ram_gb, HostArch arch) {
  AppConfig config = load_with(store, "vlm_backend_reseed: load config");
  if (models::config::is_migration_completed(config, kReseedMarker)) return;
  const std::string raw = read_raw_config(store.config_path());
  apply(decide_vlm_backend_reseed(raw, config, ram_gb, arch), config, ram_gb, arch);
  config.completed_migrations.emplace_back(kReseedMarker);
  save_with(store, config, "vlm_backend_reseed: save config");
}

void windows_gpu_transcription(ConfigStore& store) {
  AppConfig config = load_with(store, "windows_gpu_transcription: load config");
  if (models::config::is_migration_completed(config, kGpuMarker)) return;
  if (config.cpu_only_transcription) {
    startup_log()->info(
        "windows_gpu_transcription: clearing the stored cpu_only_transcription (the old x86_64 "
        "default); transcription will try the GPU (Vulkan) first");
    config.cpu_only_transcription = false;
  }
  config.completed_migrations.emplace_back(kGpuMarker);
  save_with(store, config, "windows_gpu_transcription: save config");
}

bool ships_local_ai(const edition::Edition& edition) {
  return edition.id == "tessaly";
}

void local_ai_correction(ConfigStore& store, const edition::Edition& edition) {
  if (ships_local_ai(edition)) {
    photo_reading_form(store, edition);
  } else {
    local_ai_only_form(store);
  }
}

void run_config_corrections(ConfigStore& store, std::ostream& err) {
  const auto& log = startup_log();
  try {
    vlm_backend_reseed(store);
  } catch (const std::exception& e) {
    log->warn("v0.11_vlm_backend_reseed migration failed: {}", describe(e));
    err << fmt::format("warning: vlm_backend_reseed migration failed ({})\n", describe(e));
  }
  try {
    windows_gpu_transcription(store);
  } catch (const std::exception& e) {
    log->warn("windows_gpu_transcription migration failed: {}", describe(e));
  }
  try {
    local_ai_correction(store);
  } catch (const std::exception& e) {
    log->warn("local_ai_only_in_kw correction failed: {}", describe(e));
  }
}

}  // namespace tessaly::startup
