// The configuration on its hot path: a load that hits the cache (nearly every
// request and worker step does one), and parsing a full config.json.
// layer-check: allow os in this file (a scratch folder per run, named by KW_CONFIG_DIR)
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>

#include "core-lib/src/services/config_service/config_service.h"
#include "core/src/environment.h"
#include "core/src/log.h"
#include "core/src/models/config/app_config.h"
#include "platform/src/credentials.h"

namespace {

namespace fs = std::filesystem;
using namespace tessaly;
using models::config::AppConfig;

// A record with every list filled, as a long-used vault has it.
AppConfig full_config() {
  AppConfig c = models::config::default_app_config();
  c.onboarding_complete = true;
  c.tessaly_path = "/home/person/Tallowin";
  c.selected_assets = {"photos", "voicememos", "timetracking"};
  c.media_folders = std::vector<std::string>{"/home/person/Pictures", "/home/person/Videos"};
  for (int i = 0; i < 3; ++i) {
    auto n = std::to_string(i);
    c.identities.push_back({"id" + n, "Person " + n, "2026-01-01T00:00:00+00:00", i == 0, {}});
    c.cloud_sources.push_back({"icloud-" + n,
                               "id" + n,
                               "icloud",
                               "iCloud",
                               "token-" + n,
                               {"old-" + n},
                               {"photos", "voice"},
                               "t",
                               "t"});
    models::config::BreadcrumbSource b;
    b.id = "git-" + n;
    b.identity_id = "id" + n;
    b.enabled = true;
    b.label = "Repo " + n;
    b.source_type = models::config::GitRepo{"/src/repo" + n, "me@example.org"};
    c.breadcrumb_sources.push_back(b);
  }
  c.completed_migrations = {"v3_tessaly_folder", "v4_identity_source_model", "photo_url_v1",
                            "photo_url_v2", "v5_cloud_id_filenames"};
  c.active_identity_id = "id0";
  return c;
}

// A vault's configuration folder in a fresh temporary folder, and the store
// the engine would make for it.
struct Env {
  fs::path dir;
  std::optional<services::config_service::ConfigStore> store;
  Env() {
    dir = fs::temp_directory_path() / ("tessaly-bench-" + std::to_string(std::random_device()()));
    fs::create_directories(dir / "Vault/.tallowin");
    Environment context;
    context.config_dir = dir / "Vault/.tallowin";
    store.emplace(context);
    platform::set_key_file_for_testing(dir / "key");
    log::set_level(spdlog::level::warn);
  }
  ~Env() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Env& env() {
  static Env e;
  return e;
}

void BM_LoadConfigCacheHit(benchmark::State& state) {
  auto& store = *env().store;
  store.save(full_config());
  store.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(store.load());
  }
}
BENCHMARK(BM_LoadConfigCacheHit);

void BM_ParseFullConfigJson(benchmark::State& state) {
  env();
  std::string text = models::config::serialize_app_config(full_config());
  state.SetBytesProcessed(0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(models::config::parse_app_config(text));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseFullConfigJson);

void BM_SerializeFullConfigJson(benchmark::State& state) {
  env();
  AppConfig c = full_config();
  for (auto _ : state) {
    benchmark::DoNotOptimize(models::config::serialize_app_config(c));
  }
}
BENCHMARK(BM_SerializeFullConfigJson);

}  // namespace
