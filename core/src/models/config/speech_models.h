// Where speech models live, how a model name becomes a file, a path and a
// download address, when a model file counts as complete, and which local
// models suit a machine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/src/models/config/enums.h"

namespace tessaly::models::config {

// The models folder under the local application-data folder (the start-up
// context's local_app_data), created when missing; an older models folder is
// moved into place first. Throws tessaly::Error, also without a local data
// folder.
std::filesystem::path models_dir(const std::optional<std::filesystem::path>& local_data);

// "ggml-<name>.bin". A name holding "/" or "\" is refused (tessaly::Error).
std::string whisper_model_file_name(std::string_view name);
std::filesystem::path whisper_model_path(const std::optional<std::filesystem::path>& local_data,
                                         std::string_view name);
std::string whisper_model_url(std::string_view name);
// True when the model file is present and complete; false when missing, still
// downloading (its marker exists) or too small.
bool whisper_model_ready(const std::optional<std::filesystem::path>& local_data,
                         std::string_view name);
std::optional<std::uint64_t> expected_model_size(std::string_view name);

// The marker a download keeps beside an incomplete file: the name + ".downloading".
std::filesystem::path download_marker_path(const std::filesystem::path& destination);

struct RecommendedModels {
  std::string vlm_model;
  VlmBackend vlm_backend = VlmBackend::Ollama;
  std::string whisper_model;
  std::string triage_model;
  ClaudeBackend claude_backend = ClaudeBackend::Anthropic;
  std::string claude_ollama_model;
  std::string claude_swiftlm_model;

  bool operator==(const RecommendedModels&) const = default;
};

RecommendedModels default_model_matrix(std::uint32_t ram_gb, HostArch arch);

}  // namespace tessaly::models::config
