#include "core-lib/src/paths/vault_cache.h"

#include <mutex>
#include <optional>
#include <system_error>

#include "core-lib/src/paths/folders.h"
#include "core/src/log.h"
#include "core/src/models/config/vault_folders.h"
#include "core/src/quote.h"
#include "core/src/text/utf8.h"

namespace tessaly::paths {
namespace fs = std::filesystem;
namespace {

auto logger() {
  return log::get("tessaly::paths");
}

// Path texts here use "/" only, so keys are made without the Windows rules.
constexpr bool kWindowsKeys = false;

constexpr const char* kIndexFiles[] = {"registry_index.sqlite", "registry_index.sqlite-wal",
                                       "registry_index.sqlite-shm"};

// The once-only legacy move. A call that finds no vault root does not use it up.
std::mutex legacy_mu;
bool legacy_done = false;  // guarded by legacy_mu

void run_legacy_move_once(const Environment& env, const fs::path& shared, const fs::path& vault) {
  // Held while moving, so concurrent first callers wait for the move to end.
  std::lock_guard lock(legacy_mu);
  if (legacy_done) return;
  legacy_done = true;
  migrate_legacy_index(env, shared, vault);
}

void replace_all(std::string& s, char from, char to) {
  for (char& c : s) {
    if (c == from) c = to;
  }
}

void strip_trailing(std::string& s, char c) {
  while (!s.empty() && s.back() == c) s.pop_back();
}

// The vault root: the registry folder's parent, or none when there is no
// configured vault or the registry folder has no usable parent.
std::optional<fs::path> configured_vault_root(const models::config::AppConfig& config) {
  if (config.tessaly_path.empty()) return std::nullopt;
  std::string registry = models::config::registry_path(config).native();
  // "/vault/Registry/" has the parent "/vault", as "/vault/Registry" does.
  while (registry.size() > 1 && registry.back() == '/') registry.pop_back();
  fs::path reg(registry);
  if (!reg.has_relative_path()) return std::nullopt;  // "", "/"
  fs::path parent = reg.parent_path();
  if (parent.empty()) return std::nullopt;
  return parent;
}

void create_quietly(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
}

}  // namespace

std::string vault_cache_key(std::string_view text, bool windows) {
  std::string key(text);
  strip_trailing(key, '/');
  replace_all(key, '/', '_');
  if (windows) {
    strip_trailing(key, '\\');
    replace_all(key, '\\', '_');
    replace_all(key, ':', '_');
  }
  // A folder named "" would be the "vaults" folder itself, shared by all.
  if (key.empty()) key.push_back('_');
  return key;
}

fs::path vault_cache_dir(const Environment& env, const models::config::AppConfig& config) {
  const fs::path cache = cache_dir(env);
  if (auto root = configured_vault_root(config)) {
    fs::path dir = cache / "vaults" / vault_cache_key(root->native(), kWindowsKeys);
    run_legacy_move_once(env, cache, dir);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
      logger()->warn("could not create the vault cache dir {}: {}", quoted_form(dir), ec.message());
    }
    return dir;
  }
  if (!env.config_dir) {
    create_quietly(cache);
    return cache;
  }
  logger()->warn(
      "vault root unresolved for KW_CONFIG_DIR={}; keying the cache                  on the "
      "config directory rather than sharing the primary's",
      quoted_form(*env.config_dir));
  // Keyed on the bytes as given: two folders whose names are not UTF-8 must
  // not share a key through their lossy text.
  fs::path dir = cache / "vaults" / vault_cache_key(env.config_dir->native(), kWindowsKeys);
  create_quietly(dir);
  return dir;
}

fs::path agent_cwd_dir(const Environment& env, const models::config::AppConfig& config) {
  fs::path dir = vault_cache_dir(env, config) / "agent-cwd";
  create_quietly(dir);
  return dir;
}

void migrate_legacy_index(const Environment& env, const fs::path& shared_cache,
                          const fs::path& vault_cache) {
  if (env.config_dir) return;
  std::error_code ec;
  if (!fs::exists(shared_cache / kIndexFiles[0], ec) ||
      fs::exists(vault_cache / kIndexFiles[0], ec)) {
    return;
  }
  fs::create_directories(vault_cache, ec);
  if (ec) return;
  for (const char* name : kIndexFiles) {
    const fs::path from = shared_cache / name;
    if (!fs::exists(from, ec)) continue;
    const fs::path to = vault_cache / name;
    fs::rename(from, to, ec);
    if (ec) {
      logger()->warn("Legacy index migration failed for {}: {}", quoted_form(from), ec.message());
    } else {
      logger()->info("Migrated {} -> {}", quoted_form(from), quoted_form(to));
    }
  }
}

void reset_legacy_index_move_for_tests() {
  std::lock_guard lock(legacy_mu);
  legacy_done = false;
}

}  // namespace tessaly::paths
