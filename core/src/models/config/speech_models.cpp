#include "core/src/models/config/speech_models.h"

#include <fmt/format.h>

#include <system_error>

#include "core/src/error.h"
#include "core/src/log.h"
#include "core/src/quote.h"
#include "platform/src/folders.h"

namespace tessaly::models::config {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDownloadPrefix =
    "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/";

auto logger() {
  return log::get("tessaly::models::config");
}

void check_name(std::string_view name) {
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) {
    throw Error(fmt::format(
        "Speech model name \"{}\" holds a path separator; give a plain model name such as "
        "large-v3-turbo.",
        name));
  }
}

}  // namespace

fs::path models_dir(const std::optional<fs::path>& local) {
  if (!local) throw Error("Could not find local data directory");
  fs::path dir = *local / "Nomarin" / "models";
  fs::path older = *local / "Tessaly" / "models";
  std::error_code ec;
  if (fs::exists(older, ec) && !fs::exists(dir, ec)) {
    fs::create_directories(dir.parent_path(), ec);  // the rename decides
    std::error_code rename_ec;
    fs::rename(older, dir, rename_ec);
    if (!rename_ec) {
      logger()->info("Moved speech model directory {} -> {}", quoted_form(older), quoted_form(dir));
    } else {
      logger()->warn(
          "Could not move speech model directory {} -> {}: {} (it will be re-downloaded)",
          quoted_form(older), quoted_form(dir), rename_ec.message());
    }
  }
  fs::create_directories(dir, ec);
  if (ec) throw Error(fmt::format("Failed to create models directory: {}", ec.message()));
  return dir;
}

std::string whisper_model_file_name(std::string_view name) {
  check_name(name);
  return fmt::format("ggml-{}.bin", name);
}

fs::path whisper_model_path(const std::optional<fs::path>& local_data, std::string_view name) {
  auto file = whisper_model_file_name(name);
  return models_dir(local_data) / file;
}

std::string whisper_model_url(std::string_view name) {
  return std::string(kDownloadPrefix) + whisper_model_file_name(name);
}

fs::path download_marker_path(const fs::path& destination) {
  fs::path marker = destination;
  marker += ".downloading";
  return marker;
}

std::optional<std::uint64_t> expected_model_size(std::string_view name) {
  if (name == "tiny") return 75'000'000;
  if (name == "base") return 147'000'000;
  if (name == "small") return 488'000'000;
  if (name == "medium") return 1'533'000'000;
  if (name == "large" || name == "large-v2" || name == "large-v3") return 3'100'000'000;
  if (name == "large-v3-turbo") return 1'620'000'000;
  return std::nullopt;
}

bool whisper_model_ready(const std::optional<fs::path>& local_data, std::string_view name) {
  fs::path path = whisper_model_path(local_data, name);
  std::error_code ec;
  if (!fs::exists(path, ec)) return false;
  if (fs::exists(download_marker_path(path), ec)) {
    logger()->info("Model {} has .downloading marker - still downloading", name);
    return false;
  }
  auto size = fs::file_size(path, ec);
  if (ec) throw Error(fmt::format("Failed to get file metadata: {}", ec.message()));
  auto expected = expected_model_size(name);
  if (!expected) return true;
  auto least = static_cast<std::uint64_t>(static_cast<double>(*expected) * 0.95);
  if (size >= least) return true;
  logger()->warn("Model {} file size {} is less than expected {} (min: {}) - incomplete download?",
                 name, size, *expected, least);
  return false;
}

RecommendedModels default_model_matrix(std::uint32_t ram_gb, HostArch arch) {
  const bool apple = arch == HostArch::AppleSilicon;
  const int tier = ram_gb <= 8 ? 0 : ram_gb <= 16 ? 1 : ram_gb <= 32 ? 2 : ram_gb <= 48 ? 3 : 4;
  RecommendedModels m;
  m.claude_backend = ClaudeBackend::Anthropic;
  m.whisper_model = "large-v3-turbo";
  if (tier == 0) {
    m.vlm_model = "moondream:1.8b";
    m.whisper_model = "medium";
    return m;
  }
  if (!apple) {
    m.claude_ollama_model = "gemma4:e2b";
    if (tier == 1) {
      m.vlm_model = "moondream:1.8b";
    } else {
      m.vlm_model = "qwen3-vl:2b";
      m.triage_model = "qwen3:4b";
    }
    return m;
  }
  m.vlm_backend = VlmBackend::Swiftlm;
  m.triage_model = "qwen3:4b";
  switch (tier) {
    case 1:
      m.vlm_model = m.claude_swiftlm_model = "mlx-community/gemma-4-e2b-it-4bit";
      m.triage_model = "qwen3:0.6b";
      m.claude_ollama_model = "gemma4:e2b";
      break;
    case 2:
      m.vlm_model = "mlx-community/Qwen3-VL-4B-Instruct-4bit";
      m.claude_ollama_model = "gpt-oss:20b";
      m.claude_swiftlm_model = "mlx-community/Qwen3-8B-4bit";
      break;
    case 3:
      m.vlm_model = "lmstudio-community/Qwen3-VL-8B-Instruct-MLX-4bit";
      m.claude_ollama_model = "gemma4:26b";
      m.claude_swiftlm_model = "mlx-community/Qwen3.6-35B-A3B-4bit";
      break;
    default:
      m.vlm_model = "lmstudio-community/Qwen3-VL-8B-Instruct-MLX-4bit";
      m.claude_ollama_model = "qwen3.6:35b";
      m.claude_swiftlm_model = "mlx-community/Qwen3.6-35B-A3B-4bit";
  }
  return m;
}

}  // namespace tessaly::models::config
