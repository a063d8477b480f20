#include "core-lib/src/services/config_service/config_service.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <sstream>

#include "core-lib/src/services/config_service/media_folders.h"
#include "core/src/edition.h"
#include "core/src/error.h"
#include "core/src/files/atomic_write.h"
#include "core/src/log.h"
#include "core/src/models/config/features.h"
#include "core/src/models/config/vault_folders.h"
#include "core/src/quote.h"
#include "core/src/serial/enum_table.h"
#include "core/src/text/letter_case.h"
#include "core/src/text/utf8.h"
#include "platform/src/file_io.h"
#include "platform/src/file_lock.h"
#include "platform/src/folders.h"
#include "platform/src/system.h"

namespace tessaly::services::config_service {

namespace fs = std::filesystem;
using models::config::AgentHarnessKind;

namespace {

auto logger() {
  return log::get("tessaly::services::config_service");
}

// What identifies one version of config.json. Linux file times are only as
// fine as the kernel's clock tick, so two writes in one tick can share a
// time; every write of ours renames a new file into place, so the inode
// tells them apart. A missing file has a key no real file can have.
struct FileKey {
  bool missing = true;
  std::int64_t mtime_ns = 0;
  std::uint64_t inode = 0;
  std::uint64_t device = 0;

  bool operator==(const FileKey&) const = default;
};

FileKey file_key(const fs::path& p) {
  auto info = platform::file_info(p);
  if (!info) return FileKey{};
  return FileKey{false, info->mtime_ns, info->inode, info->device};
}

struct Cache {
  std::shared_mutex mu;
  std::optional<AppConfig> record;  // guarded by mu
  FileKey key;                      // guarded by mu
};

Cache& cache() {
  static Cache c;
  return c;
}

// Serialises read-modify-write within the process; the lock file does it
// across processes.
std::mutex& update_mutex() {
  static std::mutex m;
  return m;
}

std::string read_whole_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw Error(std::string("cannot open ") + quoted_form(p) + ": " + std::strerror(errno));
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) throw Error(std::string("cannot read ") + quoted_form(p));
  std::string text = ss.str();
  if (!text::is_valid_utf8(text)) throw Error("stream did not contain valid UTF-8");
  return text;
}

AppConfig read_and_parse(const fs::path& p) {
  std::string text = with_context("Failed to read config file", [&] { return read_whole_file(p); });
  return with_context("Failed to parse config file",
                      [&] { return models::config::parse_app_config(text); });
}

// The three repairs of settings that older versions wrote. True when any applied.
bool repair(AppConfig& c) {
  using serial::display_name;
  bool changed = false;
  if (c.use_local_claude && c.claude_backend == ClaudeBackend::Anthropic) {
    c.claude_backend = claude_backend_from_legacy(true, c.claude_ollama_model);
    c.use_local_claude = false;
    logger()->info("Migrating legacy use_local_claude=true (model={}) \u2192 claude_backend={}",
                   c.claude_ollama_model, display_name(c.claude_backend));
    changed = true;
  }
  if (c.vlm_model == "openbmb/minicpm-o4.5" || c.vlm_model == "openbmb/minicpm-o4.5:latest") {
    logger()->info("Rolling back vlm_model {} \u2192 openbmb/minicpm-v4.5", c.vlm_model);
    c.vlm_model = "openbmb/minicpm-v4.5";
    changed = true;
  }
  if (c.claude_backend == ClaudeBackend::OllamaLocal && is_cloud_model(c.claude_ollama_model)) {
    logger()->error(
        "claude_backend=ollama_local paired with {}, which runs on Ollama's cloud, and no local "
        "model in the matrix is viable on this hardware ({} GB, {}) \u2014 clearing it rather than "
        "running a cloud model under the local choice. The engine check will say so.",
        quoted_form(c.claude_ollama_model), platform::total_ram_gb(), "Intel");
    c.claude_ollama_model.clear();
    changed = true;
  }
  return changed;
}

fs::path lock_path(const fs::path& config) {
  fs::path p = config;
  p += ".lock";
  return p;
}

void store(const AppConfig& c, const FileKey& key) {
  auto& ca = cache();
  std::unique_lock lock(ca.mu);
  ca.record = c;
  ca.key = key;
}

}  // namespace

fs::path config_path() {
  const auto& ed = edition::current();
  if (const char* env = std::getenv("KW_CONFIG_DIR")) {
    fs::path dir(env);
    std::error_code ec;
    (void)fs::status(dir, ec);
    if (ec && dir.has_parent_path() && models::config::is_edition_config_dir_name(dir)) {
      fs::path sibling = dir.parent_path() / std::string(ed.dot_folder);
      std::error_code sec;
      if (fs::is_directory(sibling, sec)) {
        logger()->info(
            "KW_CONFIG_DIR names {}, which is gone; following the vault config directory rename "
            "to {}",
            quoted_form(dir), quoted_form(sibling));
        dir = sibling;
      }
    }
    if (!dir.empty()) {
      std::error_code cec;
      fs::create_directories(dir, cec);
      if (cec) {
        throw Error("Failed to create KW_CONFIG_DIR config directory",
                    std::system_error(cec, quoted_form(dir)));
      }
    }
    return dir / "config.json";
  }
  auto roaming = platform::roaming_app_data_dir();
  if (!roaming) throw Error("Could not determine config directory");
  std::string app_name;
  for (char ch : ed.display_name) {
    if (ch != ' ') app_name += ch;
  }
  fs::path app_dir = *roaming / app_name;
  std::error_code ec;
  if (!fs::is_regular_file(app_dir / "config.json", ec)) {
    if (const char* profile = std::getenv("USERPROFILE"); profile && *profile) {
      fs::path legacy = fs::path(profile) / std::string(ed.display_name) /
                        std::string(ed.dot_folder) / "config.json";
      if (fs::is_regular_file(legacy, ec)) return legacy;
    }
  }
  fs::create_directories(app_dir, ec);
  if (ec)
    throw Error("Failed to create config directory", std::system_error(ec, quoted_form(app_dir)));
  return app_dir / "config.json";
}

AppConfig load_config() {
  fs::path path = config_path();
  FileKey key = file_key(path);
  {
    auto& ca = cache();
    std::shared_lock lock(ca.mu);
    if (ca.record && (key.missing || key == ca.key)) return *ca.record;
  }
  path = config_path();
  AppConfig result;
  if (file_key(path).missing) {
    fs::path dir = path.parent_path();
    if (std::getenv("KW_CONFIG_DIR") && models::config::is_edition_config_dir_name(dir) &&
        dir.has_parent_path()) {
      logger()->info("Config file not found; deriving vault root from KW_CONFIG_DIR: {}",
                     quoted_form(dir.parent_path()));
      result = models::config::default_app_config();
      result.tessaly_path = dir.parent_path().string();
    } else {
      logger()->info("Config file not found, using defaults");
      result = models::config::default_app_config();
    }
  } else {
    result = read_and_parse(path);
    if (repair(result)) {
      // Persist the repairs unless someone changed the file meanwhile: then
      // the next load reads their version and repairs that.
      try {
        std::lock_guard in_process(update_mutex());
        platform::FileLock across(lock_path(path));
        if (file_key(path) == key) write_config_file(result);
      } catch (const std::exception& e) {
        logger()->warn("Failed to persist config migration: {}", e.what());
      }
    }
    logger()->debug("Loaded config from {}", quoted_form(path));
  }
  store(result, key);
  return result;
}

void write_config_file(const AppConfig& config) {
  fs::path path = config_path();
  std::string text = with_context("Failed to serialize config",
                                  [&] { return models::config::serialize_app_config(config, 2); });
  with_context("Failed to write config file", [&] { files::write_file_atomic(path, text); });
  logger()->info("Config saved to {}", quoted_form(path));
}

void save_config(const AppConfig& config) {
  write_config_file(config);
  store(config, file_key(config_path()));
}

AppConfig update_config(const std::function<void(AppConfig&)>& change) {
  std::lock_guard in_process(update_mutex());
  fs::path path = config_path();
  platform::FileLock across(lock_path(path));
  AppConfig c;
  if (file_key(path).missing) {
    invalidate_config_cache();
    c = load_config();
  } else {
    c = read_and_parse(path);
    repair(c);
  }
  change(c);
  write_config_file(c);
  store(c, file_key(path));
  return c;
}

void invalidate_config_cache() {
  auto& ca = cache();
  std::unique_lock lock(ca.mu);
  ca.record.reset();
}

std::vector<std::string> current_media_folders() {
  AppConfig c;
  try {
    c = load_config();
  } catch (const std::exception&) {
    c = models::config::default_app_config();
  }
  return effective_media_folders(c.media_folders);
}

ClaudeBackend claude_backend_from_legacy(bool use_local_claude, std::string_view model) {
  if (!use_local_claude) return ClaudeBackend::Anthropic;
  return is_cloud_model(model) ? ClaudeBackend::OllamaCloud : ClaudeBackend::OllamaLocal;
}

bool is_cloud_model(std::string_view model) {
  // Trim Unicode white space the simple way: ASCII blanks and U+00A0 cover the names we see.
  auto is_blank = [](char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); };
  while (!model.empty() && is_blank(model.front())) model.remove_prefix(1);
  while (!model.empty() && is_blank(model.back())) model.remove_suffix(1);
  auto colon = model.find(':');
  if (colon == std::string_view::npos) return false;
  std::string tag;
  for (char ch : model.substr(colon + 1)) {
    tag += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
  }
  std::size_t start = 0;
  while (true) {
    auto dash = tag.find('-', start);
    if (std::string_view(tag).substr(
            start, dash == std::string::npos ? std::string::npos : dash - start) == "cloud") {
      return true;
    }
    if (dash == std::string::npos) return false;
    start = dash + 1;
  }
}

bool is_custom_vlm_model(std::string_view model) {
  constexpr std::string_view kLatest = ":latest";
  while (model.size() >= kLatest.size() && model.substr(model.size() - kLatest.size()) == kLatest) {
    model.remove_suffix(kLatest.size());
  }
  const std::string lower = text::ascii_lower(model);
  return lower != "openbmb/minicpm-v4.5" && lower != "openbmb/minicpm-o4.5";
}

std::optional<std::string> active_identity_id() {
  try {
    return load_config().active_identity_id;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::pair<std::string, fs::path>> active_identity_demo_root() {
  try {
    AppConfig c = load_config();
    const auto* id = models::config::active_identity(c);
    if (!id || !id->demo_dataset_root) return std::nullopt;
    return std::make_pair(id->id, fs::path(*id->demo_dataset_root));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

AgentHarnessKind configured_agent_engine() {
  try {
    return load_config().agent_harness;
  } catch (const std::exception&) {
    return AgentHarnessKind::Claude;
  }
}

}  // namespace tessaly::services::config_service
