// The start-up corrections of the configuration file: the vision backend
// reseed, the GPU transcription correction and the local-AI correction.
// Each loads the configuration from the store, changes what needs changing,
// records its one-shot marker where it has one and saves. They run one
// after another in the daemon command's flow, before the workers start.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <variant>

#include "core-lib/src/services/config_service/config_service.h"
#include "core/src/edition.h"
#include "core/src/models/config/app_config.h"
#include "core/src/models/config/speech_models.h"

namespace tessaly::startup {

// What the vision backend reseed does, one of five decisions.
struct ReseedSeed {  // no backend was ever chosen: take the recommendation
  models::config::RecommendedModels pick;
  bool operator==(const ReseedSeed&) const = default;
};
struct ReseedRepairOllamaHf {  // Ollama named a Hugging Face model
  models::config::VlmBackend backend;
  std::string model;
  bool operator==(const ReseedRepairOllamaHf&) const = default;
};
struct ReseedRepairSwiftlmOllamaShaped {  // SwiftLM named an Ollama model
  models::config::VlmBackend backend;
  std::string model;
  bool operator==(const ReseedRepairSwiftlmOllamaShaped&) const = default;
};
struct ReseedFlipToOllama {  // the model only Ollama can load; keep it
  std::string model;
  bool operator==(const ReseedFlipToOllama&) const = default;
};
struct ReseedConsistent {
  bool operator==(const ReseedConsistent&) const = default;
};
using ReseedDecision =
    std::variant<ReseedSeed, ReseedRepairOllamaHf, ReseedRepairSwiftlmOllamaShaped,
                 ReseedFlipToOllama, ReseedConsistent>;

// The decision for config.json's raw text (empty when unreadable), the
// loaded configuration, the installed memory and the processor family.
// Pure.
ReseedDecision decide_vlm_backend_reseed(std::string_view raw_config,
                                         const models::config::AppConfig& config,
                                         std::uint32_t ram_gb, models::config::HostArch arch);

// The vision backend reseed ("v0.11_vlm_backend_reseed"), for this
// machine's memory and the Intel family this build passes; the second form
// takes both. Throws tessaly::Error with the context "vlm_backend_reseed:
// load config" / "vlm_backend_reseed: save config".
void vlm_backend_reseed(services::config_service::ConfigStore& store);
void vlm_backend_reseed(services::config_service::ConfigStore& store, std::uint32_t ram_gb,
                        models::config::HostArch arch);

// Clears a stored cpu_only_transcription once
// ("v0.2.0_windows_gpu_transcription"). Throws tessaly::Error.
void windows_gpu_transcription(services::config_service::ConfigStore& store);

// The local-AI correction in the form `edition` runs: the photo-reading
// form in the edition that ships a local AI runtime, the local-AI-only form
// in every other. No marker: it runs at every start. Throws tessaly::Error.
void local_ai_correction(services::config_service::ConfigStore& store,
                         const edition::Edition& edition = edition::current());

// Whether `edition` ships a local AI runtime (Ollama, SwiftLM).
bool ships_local_ai(const edition::Edition& edition);

// The three corrections in their order; each failure is logged (and the
// reseed's also printed to `err`) and start-up goes on.
void run_config_corrections(services::config_service::ConfigStore& store, std::ostream& err);

}  // namespace tessaly::startup
