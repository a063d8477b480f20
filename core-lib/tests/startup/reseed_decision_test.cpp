// The vision backend reseed's decision.
#include <gtest/gtest.h>

#include "core-lib/src/startup/config_corrections.h"

namespace tessaly::startup {
namespace {

using models::config::AppConfig;
using models::config::default_model_matrix;
using models::config::HostArch;
using models::config::VlmBackend;

constexpr const char* kNamesOllama = R"({"vlm_backend": "ollama"})";

AppConfig with(VlmBackend backend, std::string model) {
  AppConfig c;
  c.vlm_backend = backend;
  c.vlm_model = std::move(model);
  return c;
}

TEST(DecideVlmBackendReseed, WithoutTheKeyItSeedsWhateverTheConfigHolds) {
  const auto c = with(VlmBackend::Swiftlm, "openbmb/minicpm-v4.5");
  for (std::string raw : {"", "{}", R"({"vlm_backend"  : "ollama"})", "{\"vlm_backend\"\n: 1}",
                          R"({"vlm_model": "x"})"}) {
    SCOPED_TRACE(raw);
    EXPECT_EQ(decide_vlm_backend_reseed(raw, c, 16, HostArch::Intel),
              ReseedDecision(ReseedSeed{default_model_matrix(16, HostArch::Intel)}));
  }
  EXPECT_EQ(decide_vlm_backend_reseed("", c, 64, HostArch::AppleSilicon),
            ReseedDecision(ReseedSeed{default_model_matrix(64, HostArch::AppleSilicon)}));
}

TEST(DecideVlmBackendReseed, Decisions) {
  const std::string intel_pick = default_model_matrix(32, HostArch::Intel).vlm_model;
  const std::string apple_pick = default_model_matrix(32, HostArch::AppleSilicon).vlm_model;
  struct Row {
    std::string raw;
    VlmBackend backend;
    std::string model;
    HostArch arch;
    ReseedDecision expected;
  };
  const Row rows[] = {
      // SwiftLM with a model only Ollama's library has: flip, keep the text.
      {kNamesOllama, VlmBackend::Swiftlm, "openbmb/MiniCPM-V4.5:latest", HostArch::Intel,
       ReseedFlipToOllama{"openbmb/MiniCPM-V4.5:latest"}},
      {kNamesOllama, VlmBackend::Swiftlm, "openbmb/minicpm-o4.5", HostArch::AppleSilicon,
       ReseedFlipToOllama{"openbmb/minicpm-o4.5"}},
      {kNamesOllama, VlmBackend::Swiftlm, "openbmb/minicpm-v4.5:LATEST", HostArch::Intel,
       ReseedFlipToOllama{"openbmb/minicpm-v4.5:LATEST"}},
      // SwiftLM with a Hugging Face model: consistent.
      {kNamesOllama, VlmBackend::Swiftlm, "mlx-community/gemma-4-e2b-it-4bit", HostArch::Intel,
       ReseedConsistent{}},
      // SwiftLM with an Ollama-shaped model.
      {kNamesOllama, VlmBackend::Swiftlm, "moondream:1.8b", HostArch::Intel,
       ReseedRepairSwiftlmOllamaShaped{VlmBackend::Ollama, "moondream:1.8b"}},
      {kNamesOllama, VlmBackend::Swiftlm, "moondream:1.8b", HostArch::AppleSilicon,
       ReseedRepairSwiftlmOllamaShaped{VlmBackend::Swiftlm, apple_pick}},
      // Ollama with its own models: consistent.
      {kNamesOllama, VlmBackend::Ollama, "openbmb/minicpm-v4.5", HostArch::Intel,
       ReseedConsistent{}},
      {R"({"vlm_backend" : "ollama"})", VlmBackend::Ollama, "qwen3-vl:2b", HostArch::Intel,
       ReseedConsistent{}},
      // Ollama with a Hugging Face model.
      {kNamesOllama, VlmBackend::Ollama, "mlx-community/gemma-4-e2b-it-4bit", HostArch::Intel,
       ReseedRepairOllamaHf{VlmBackend::Ollama, intel_pick}},
      {kNamesOllama, VlmBackend::Ollama, "mlx-community/gemma-4-e2b-it-4bit",
       HostArch::AppleSilicon,
       ReseedRepairOllamaHf{VlmBackend::Swiftlm, "mlx-community/gemma-4-e2b-it-4bit"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.model);
    EXPECT_EQ(decide_vlm_backend_reseed(r.raw, with(r.backend, r.model), 32, r.arch), r.expected);
  }
}

}  // namespace
}  // namespace tessaly::startup
