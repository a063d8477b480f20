// Rules derived from a loaded configuration: effective switches, vault
// folders, identities, launch lines and recommended models.
#include <gtest/gtest.h>

#include <fstream>

#include "core/src/log.h"
#include "core/src/models/config/features.h"
#include "core/src/models/config/speech_models.h"
#include "core/src/models/config/vault_folders.h"
#include "engine_home.h"

namespace tessaly::models::config {
namespace {

namespace fs = std::filesystem;

AppFeatures on(std::initializer_list<bool AppFeatures::*> members) {
  AppFeatures f;
  for (auto m : members) f.*m = true;
  return f;
}

TEST(Features, EditionsDeriveAndNarrowTheSwitches) {
  using F = AppFeatures;
  AppConfig fresh;
  EXPECT_EQ(app_features(fresh), on({&F::transcribe_audio, &F::claude_code}));

  AppConfig all_on;
  all_on.features =
      on({&F::capture_voice_memos, &F::capture_photos, &F::capture_videos, &F::capture_time_logs,
          &F::capture_breadcrumbs, &F::transcribe_audio, &F::caption_photos, &F::generate_rollups,
          &F::time_reporting, &F::claude_code});
  EXPECT_EQ(app_features(all_on),
            on({&F::capture_voice_memos, &F::capture_time_logs, &F::capture_breadcrumbs,
                &F::transcribe_audio, &F::generate_rollups, &F::time_reporting, &F::claude_code}));
  AppConfig all_off;
  all_off.features = AppFeatures{};
  EXPECT_EQ(app_features(all_off), AppFeatures{});

  AppConfig photos;
  photos.selected_assets = {"photos"};
  photos.time_rollups_enabled = true;
  EXPECT_EQ(features_for_edition(photos, "tessaly"),
            on({&F::capture_photos, &F::capture_videos, &F::caption_photos, &F::generate_rollups,
                &F::time_reporting, &F::claude_code}));
  AppConfig odd;
  odd.selected_assets = {"Photos", "voice memos"};
  EXPECT_EQ(features_for_edition(odd, "tessaly"), on({&F::generate_rollups, &F::claude_code}));
  AppConfig four;
  four.selected_assets = {"voicememos", "photos", "timetracking", "breadcrumbs"};
  four.time_rollups_enabled = true;
  EXPECT_EQ(features_for_edition(four, "quillon"),
            on({&F::capture_voice_memos, &F::capture_breadcrumbs, &F::transcribe_audio,
                &F::claude_code}));
  AppConfig voice;
  voice.selected_assets = {"voicememos"};
  EXPECT_EQ(features_for_edition(voice, "brevant"),
            on({&F::capture_photos, &F::transcribe_audio, &F::claude_code}));
  EXPECT_EQ(features_for_edition(photos, "unknown"), features_for_edition(photos, "tessaly"));
  EXPECT_EQ(features_for_edition(all_on, "unknown"), *all_on.features);
}

TEST(Features, EditionDotFolders) {
  EXPECT_TRUE(is_edition_config_dir_name("/v/.tallowin"));
  EXPECT_TRUE(is_edition_config_dir_name("/v/.quillon"));
  for (const char* p : {"/v/.Tallowin", "/v/.tallowin.bak", "/v", "/", "", "/v/.."}) {
    EXPECT_FALSE(is_edition_config_dir_name(p)) << p;
  }
}

TEST(VaultFolders, LayoutsAndOverrides) {
  AppConfig c;
  EXPECT_EQ(notes_path(c), fs::path("Notes"));
  EXPECT_EQ(registry_path(c), fs::path("Registry"));
  EXPECT_FALSE(needs_v3_migration(c));
  c.vault_path = "/old";
  EXPECT_EQ(notes_path(c), fs::path("/old"));
  EXPECT_EQ(registry_path(c), fs::path("/old/life-assets"));
  EXPECT_TRUE(needs_v3_migration(c));
  c.registry_path_override = "/reg";
  EXPECT_EQ(registry_path(c), fs::path("/reg"));
  c.completed_migrations = {"v3_tessaly_folder"};
  EXPECT_FALSE(needs_v3_migration(c));
  c.tessaly_path = "/new";
  c.notes_path_override = "";
  EXPECT_EQ(notes_path(c), fs::path("/new/Notes"));

  AppConfig v4;
  v4.known_accounts.push_back({});
  EXPECT_TRUE(needs_v4_migration(v4));
  v4.completed_migrations = {"v4_identity_source_model"};
  EXPECT_FALSE(needs_v4_migration(v4));
}

TEST(VaultFolders, ActiveAndDefaultIdentity) {
  auto id = [](std::string name, bool def, bool demo) {
    Identity i{name, name, "t", def, std::nullopt};
    if (demo) i.demo_dataset_root = "/demo";
    return i;
  };
  AppConfig c;
  c.identities = {id("A", true, true), id("B", false, false), id("C", true, false)};
  EXPECT_EQ(default_identity(c)->id, "B");
  c.identities = {id("A", false, true), id("B", false, true)};
  EXPECT_EQ(default_identity(c), nullptr);
  c.identities = {id("A", false, false), id("B", true, false)};
  EXPECT_EQ(default_identity(c)->id, "B");
  c.active_identity_id = "B";
  EXPECT_EQ(active_identity(c)->id, "B");
  c.active_identity_id = "ghost";
  EXPECT_EQ(active_identity(c), nullptr);

  for (const char* mode : {"", "   ", "\u00a0\u2003"}) {
    c.dreamer_permission_mode = mode;
    EXPECT_EQ(effective_dreamer_permission_mode(c), "auto");
  }
  c.dreamer_permission_mode = "plan";
  EXPECT_EQ(effective_dreamer_permission_mode(c), "plan");
}

TEST(VaultFolders, SourceFoldersRefuseUnsafeComponents) {
  AppConfig c;
  CloudSource s;
  s.identity_id = "home";
  s.provider = "icloud";
  EXPECT_EQ(cloud_source_dir(c, s), fs::path("home/cloud/icloud"));
  for (const char* bad : {"", ".", "..", "/etc", "a/b", "a\\b", "C:"}) {
    s.provider = bad;
    EXPECT_FALSE(cloud_source_dir(c, s)) << bad;
  }
  DeviceSource d;
  d.identity_id = "home";
  d.device_name = "disk";
  EXPECT_EQ(device_partition_dir(c, d, Partition{"main", {}, {}}),
            fs::path("home/devices/disk/main"));
  EXPECT_FALSE(device_partition_dir(c, d, Partition{"..", {}, {}}));
}

TEST(LaunchLines, EveryBackendQuotesForTheShell) {
  ClaudeLaunch l;
  l.prompt = "don't stop";
  l.claude_program = "claude";
  l.permission_mode = "auto";
  l.ollama_model = "qwen3:4b";
  l.swiftlm_model = "mlx/q";
  l.base_url = "http://127.0.0.1:5413";
  l.extra = session_id_argument("abc-1");
  EXPECT_EQ(claude_launch_command(l),
            "claude --permission-mode auto --session-id abc-1 'don'\\''t stop'");
  EXPECT_EQ(claude_one_shot_command(l),
            "claude --permission-mode auto --session-id abc-1 -p 'don'\\''t stop'");
  l.backend = ClaudeBackend::OllamaCloud;
  l.ollama_port = 11434;
  EXPECT_EQ(claude_launch_command(l),
            "OLLAMA_HOST=127.0.0.1:11434 ollama launch claude --model qwen3:4b -- "
            "--permission-mode auto --session-id abc-1 'don'\\''t stop'");
  EXPECT_EQ(claude_interactive_command(l),
            "OLLAMA_HOST=127.0.0.1:11434 ollama launch claude --model qwen3:4b -- --session-id "
            "abc-1");
  l.extra.clear();
  l.ollama_program = " /opt/My Apps/ollama ";
  EXPECT_EQ(claude_interactive_command(l),
            "OLLAMA_HOST=127.0.0.1:11434 '/opt/My Apps/ollama' launch claude --model qwen3:4b");
  l.backend = ClaudeBackend::SwiftlmLocal;
  EXPECT_EQ(claude_launch_command(l),
            "ANTHROPIC_BASE_URL='http://127.0.0.1:5413' CLAUDE_LOCAL_MODEL='mlx/q' claude "
            "--permission-mode auto 'don'\\''t stop'");

  // Values an agent can set never break out of their word.
  l.backend = ClaudeBackend::Anthropic;
  l.permission_mode = "auto; rm -rf ~";
  l.claude_program = "/bin/claude $(id)";
  log::Capture capture;
  EXPECT_EQ(claude_launch_command(l),
            "'/bin/claude $(id)' --permission-mode default 'don'\\''t stop'");
  l.backend = ClaudeBackend::OllamaLocal;
  l.permission_mode = "plan";
  l.ollama_model = "x; reboot";
  EXPECT_EQ(claude_launch_command(l),
            "OLLAMA_HOST=127.0.0.1:11434 '/opt/My Apps/ollama' launch claude --model '' -- "
            "--permission-mode plan 'don'\\''t stop'");
  EXPECT_EQ(capture.find(spdlog::level::warn, "left out").size(), 1u);
}

TEST(LaunchLines, PromptQuotedEarlierGetsPOnlyAtTheEnd) {
  ClaudeLaunch l;
  l.prompt = "x";
  l.claude_program = "claude";
  l.permission_mode = "auto";
  l.extra = " --append 'x'";
  EXPECT_EQ(claude_one_shot_command(l), "claude --permission-mode auto --append 'x' -p 'x'");
}

TEST(LaunchLines, PermissionModeRefusals) {
  EXPECT_TRUE(permission_mode_rejected(
      "ok\r\n   ERROR: option '--permission-mode' argument 'auto' is invalid. Allowed choices"));
  EXPECT_TRUE(permission_mode_rejected("error: --permission-mode: invalid value"));
  EXPECT_FALSE(permission_mode_rejected("warning: --permission-mode allowed choices"));
  EXPECT_FALSE(permission_mode_rejected("error: invalid value for --model"));
  EXPECT_FALSE(permission_mode_rejected(""));
}

TEST(SpeechModels, NamesPathsAndReadiness) {
  testing::EngineHome home;
  const auto& local = home.env.local_app_data;
  EXPECT_EQ(whisper_model_file_name("large-v3-turbo"), "ggml-large-v3-turbo.bin");
  EXPECT_EQ(whisper_model_url("large-v3-turbo").substr(0, 8), "https://");
  EXPECT_TRUE(whisper_model_url("tiny").ends_with("/resolve/main/ggml-tiny.bin"));
  for (const char* bad : {"../x", "a\\b"}) {
    EXPECT_THROW(whisper_model_file_name(bad), Error);
    EXPECT_THROW(whisper_model_url(bad), Error);
    EXPECT_THROW(whisper_model_ready(local, bad), Error);
  }
  EXPECT_THROW(models_dir(std::nullopt), Error);  // no home, no local data folder
  fs::path path = whisper_model_path(local, "large-v3-turbo");
  EXPECT_EQ(path, home.path() / ".local/share/Nomarin/models/ggml-large-v3-turbo.bin");
  EXPECT_FALSE(whisper_model_ready(local, "large-v3-turbo"));
  {
    std::ofstream(path).close();
    fs::resize_file(path, 1'538'999'999);
    log::Capture capture;
    EXPECT_FALSE(whisper_model_ready(local, "large-v3-turbo"));
    EXPECT_EQ(capture.find(spdlog::level::warn, "expected 1620000000 (min: 1539000000)").size(),
              1u);
    fs::resize_file(path, 1'539'000'000);
    EXPECT_TRUE(whisper_model_ready(local, "large-v3-turbo"));
    std::ofstream(download_marker_path(path)).close();
    EXPECT_FALSE(whisper_model_ready(local, "large-v3-turbo"));
    EXPECT_EQ(capture.find(spdlog::level::info, "large-v3-turbo has .downloading marker").size(),
              1u);
  }
  fs::path tiny = whisper_model_path(local, "Tiny");
  testing::write_file(tiny, "x");
  EXPECT_TRUE(whisper_model_ready(local, "Tiny"));
  EXPECT_EQ(expected_model_size("large-v2"), 3'100'000'000u);
}

TEST(SpeechModels, OlderFolderMovesOnce) {
  testing::EngineHome home;
  testing::write_file(home.path() / ".local/share/Tessaly/models/ggml-tiny.bin", "m");
  log::Capture capture;
  fs::path dir = models_dir(home.env.local_app_data);
  EXPECT_TRUE(fs::exists(dir / "ggml-tiny.bin"));
  EXPECT_FALSE(fs::exists(home.path() / ".local/share/Tessaly/models"));
  EXPECT_EQ(capture.find(spdlog::level::info, "Moved speech model directory").size(), 1u);
}

TEST(SpeechModels, RecommendationTiers) {
  struct Row {
    std::uint32_t ram;
    HostArch arch;
    const char* vlm;
    const char* whisper;
    const char* triage;
  };
  const Row rows[] = {
      {0, HostArch::Intel, "moondream:1.8b", "medium", ""},
      {8, HostArch::AppleSilicon, "moondream:1.8b", "medium", ""},
      {9, HostArch::Intel, "moondream:1.8b", "large-v3-turbo", ""},
      {16, HostArch::AppleSilicon, "mlx-community/gemma-4-e2b-it-4bit", "large-v3-turbo",
       "qwen3:0.6b"},
      {17, HostArch::Intel, "qwen3-vl:2b", "large-v3-turbo", "qwen3:4b"},
      {48, HostArch::AppleSilicon, "lmstudio-community/Qwen3-VL-8B-Instruct-MLX-4bit",
       "large-v3-turbo", "qwen3:4b"},
      {4294967295u, HostArch::Intel, "qwen3-vl:2b", "large-v3-turbo", "qwen3:4b"},
  };
  for (const auto& r : rows) {
    auto m = default_model_matrix(r.ram, r.arch);
    EXPECT_EQ(m.vlm_model, r.vlm) << r.ram;
    EXPECT_EQ(m.whisper_model, r.whisper) << r.ram;
    EXPECT_EQ(m.triage_model, r.triage) << r.ram;
    EXPECT_EQ(m.claude_backend, ClaudeBackend::Anthropic);
    if (r.arch == HostArch::Intel) EXPECT_EQ(m.claude_swiftlm_model, "");
  }
  EXPECT_EQ(default_model_matrix(49, HostArch::AppleSilicon).claude_ollama_model, "qwen3.6:35b");
  EXPECT_EQ(default_model_matrix(20, HostArch::AppleSilicon).vlm_backend, VlmBackend::Swiftlm);
}

}  // namespace
}  // namespace tessaly::models::config
