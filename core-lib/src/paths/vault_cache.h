// The per-vault cache folder: what one engine keeps for the vault it serves
// (port file, registry index, queues), so several engines on one machine
// never share them. Its name is a key made from the vault root's path; no
// other record links a vault to its folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/src/environment.h"
#include "core/src/models/config/app_config.h"

namespace tessaly::paths {

// The folder name for a vault root's path text: every trailing "/" removed,
// then every "/" replaced by "_"; with `windows` also every trailing
// backslash removed and every backslash and ":" replaced by "_". Nothing else
// changes (no case folding, no trimming). A root that leaves nothing (the
// file-system root) keys as "_".
std::string vault_cache_key(std::string_view text, bool windows);

// <cache folder>/vaults/<key of the vault root>, created. The vault root is
// the parent of the registry folder `config` names (a caller whose
// configuration cannot be loaded passes the defaults, which name none).
// Without a vault: the shared cache folder itself, or, when the context
// names a configuration folder (KW_CONFIG_DIR), a folder keyed on its bytes
// (with a warning). The first call in the process that finds a vault root
// first moves a registry index of older versions out of the shared cache
// folder. Never fails: a folder that cannot be created is logged and still
// returned.
std::filesystem::path vault_cache_dir(const Environment& env,
                                      const models::config::AppConfig& config);

// <vault cache folder>/agent-cwd, created (failures ignored): the engine's
// working folder, which the processes it starts inherit.
std::filesystem::path agent_cwd_dir(const Environment& env,
                                    const models::config::AppConfig& config);

// Moves "registry_index.sqlite" with its "-wal" and "-shm" files from the
// shared cache folder into `vault_cache` when the shared one exists and the
// vault has none yet. Does nothing while the context names a configuration
// folder (KW_CONFIG_DIR). Logs each move and each failure; never fails.
void migrate_legacy_index(const Environment& env, const std::filesystem::path& shared_cache,
                          const std::filesystem::path& vault_cache);

// Lets the next vault_cache_dir call run the legacy index move again. Tests only.
void reset_legacy_index_move_for_tests();

}  // namespace tessaly::paths
