#include "core-lib/src/app/run.h"

#include <fmt/format.h>

#include <string_view>

#include "core-lib/src/notes/stale_temporaries.h"
#include "core-lib/src/paths/vault_cache.h"
#include "core-lib/src/services/config_service/config_service.h"
#include "core/src/edition.h"
#include "core/src/models/config/vault_folders.h"

namespace tessaly::app {

int run(int argc, char** argv, const Environment& env) {
  const auto& ed = edition::current();
  if (argc > 1 && (std::string_view(argv[1]) == "--version" || std::string_view(argv[1]) == "-V")) {
    fmt::print("{} {}\n", ed.id, TESSALY_VERSION);
    return 0;
  }
  // Until the daemon command lands, the engine shows the configuration it
  // would serve: where it lies and which vault it names. This is the
  // engine's one configuration store.
  services::config_service::ConfigStore store(env);
  auto config = store.load();
  // Writes cut short by a crash leave their temporaries beside the notes and
  // the queue files; nothing else removes them.
  if (!config.tessaly_path.empty()) notes::clean_stale_temporaries(config.tessaly_path);
  notes::clean_stale_temporaries(paths::vault_cache_dir(env, config));
  fmt::print("{} CLI {}\n", ed.display_name, TESSALY_VERSION);
  fmt::print("configuration: {}\n", store.config_path().string());
  fmt::print("vault: {}\n", config.tessaly_path.empty() ? "(none yet)" : config.tessaly_path);
  fmt::print("notes: {}\n", models::config::notes_path(config).string());
  fmt::print("registry: {}\n", models::config::registry_path(config).string());
  return 0;
}

}  // namespace tessaly::app
