#include "core-lib/src/services/config_service/config_service.h"

#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <sstream>
#include <tuple>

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
#include "core/src/text/white_space.h"
#include "platform/src/file_io.h"
#include "platform/src/file_lock.h"
#include "platform/src/system.h"

namespace tessaly::services::config_service {

namespace fs = std::filesystem;
using models::config::AgentHarnessKind;

namespace {

auto logger() {
  return log::get("tessaly::services::config_service");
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

fs::path lock_path(const fs::path& config) {
  fs::path p = config;
  p += ".lock";
  return p;
}

// The folder as named, without "." and ".." components or a trailing separator,
// so that "<vault>/.tessaly/" is recognised as an edition's folder as
// "<vault>/.tessaly" is. Lexical only: the folder may not exist.
fs::path normalised_folder(const fs::path& dir) {
  fs::path out = dir.lexically_normal();
  if (!out.has_filename() && out.has_relative_path()) out = out.parent_path();
  return out;
}

// How the repair log line names this machine's processor family.
std::string arch_name(std::string_view machine) {
  if (auto arch = host_arch_of_machine(machine)) {
    return std::string(serial::display_name(*arch));
  }
  return machine.empty() ? std::string("unknown processor") : std::string(machine);
}

}  // namespace

ConfigStore::ConfigStore(const Environment& env) : env_(env) {}

// Linux file times are only as fine as the kernel's clock tick, so two
// writes in one tick can share a time; every write of ours renames a new
// file into place, so the inode tells them apart. A missing file has a
// version no real file can have.
ConfigStore::FileVersion ConfigStore::file_version(const fs::path& p) {
  auto info = platform::file_info(p);
  if (!info) return FileVersion{};
  return FileVersion{false, info->mtime_ns, info->inode, info->device};
}

fs::path ConfigStore::config_path() const {
  const auto& ed = edition::current();
  if (env_.config_dir) {
    fs::path dir = normalised_folder(*env_.config_dir);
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
    std::error_code cec;
    fs::create_directories(dir, cec);
    if (cec) {
      throw Error("Failed to create KW_CONFIG_DIR config directory",
                  std::system_error(cec, quoted_form(dir)));
    }
    return dir / "config.json";
  }
  if (!env_.roaming_app_data) throw Error("Could not determine config directory");
  std::string app_name;
  for (char ch : ed.display_name) {
    if (ch != ' ') app_name += ch;
  }
  fs::path app_dir = *env_.roaming_app_data / app_name;
  std::error_code ec;
  fs::create_directories(app_dir, ec);
  if (ec)
    throw Error("Failed to create config directory", std::system_error(ec, quoted_form(app_dir)));
  return app_dir / "config.json";
}

AppConfig ConfigStore::defaults_for(const fs::path& path) const {
  AppConfig result = models::config::default_app_config();
  const fs::path dir = path.parent_path();
  if (env_.config_dir && models::config::is_edition_config_dir_name(dir) && dir.has_parent_path()) {
    logger()->info("Config file not found; deriving vault root from KW_CONFIG_DIR: {}",
                   quoted_form(dir.parent_path()));
    result.tessaly_path = dir.parent_path().string();
  } else {
    logger()->info("Config file not found, using defaults");
  }
  return result;
}

// The three repairs of settings that older versions wrote. True when any applied.
bool ConfigStore::repair(AppConfig& c) const {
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
        quoted_form(c.claude_ollama_model), platform::total_ram_gb(), arch_name(env_.machine));
    c.claude_ollama_model.clear();
    changed = true;
  }
  return changed;
}

std::pair<AppConfig, bool> ConfigStore::read_repaired(const fs::path& path) const {
  AppConfig c = read_and_parse(path);
  const bool repaired = repair(c);
  return {std::move(c), repaired};
}

void ConfigStore::remember(const AppConfig& c, const FileVersion& version) {
  std::unique_lock lock(cache_mu_);
  record_ = c;
  version_ = version;
}

AppConfig ConfigStore::load() {
  const fs::path path = config_path();
  const FileVersion version = file_version(path);
  {
    std::shared_lock lock(cache_mu_);
    if (record_ && (version.missing || version == version_)) return *record_;
  }
  AppConfig result;
  if (version.missing) {
    result = defaults_for(path);
  } else {
    bool repaired = false;
    std::tie(result, repaired) = read_repaired(path);
    if (repaired) {
      // Persist the repairs unless someone changed the file meanwhile: then
      // the next load reads their version and repairs that. An update under
      // way in this process (on this thread or another) writes a repaired
      // record itself, so it is not waited for: waiting here, inside an
      // update's own read, would wait for ourselves.
      try {
        std::unique_lock in_process(update_mu_, std::try_to_lock);
        if (in_process) {
          platform::FileLock across(lock_path(path));
          if (file_version(path) == version) write_to(path, result);
        }
      } catch (const std::exception& e) {
        logger()->warn("Failed to persist config migration: {}", e.what());
      }
    }
    logger()->debug("Loaded config from {}", quoted_form(path));
  }
  remember(result, version);
  return result;
}

void ConfigStore::write_to(const fs::path& path, const AppConfig& config) const {
  std::string text = with_context("Failed to serialize config",
                                  [&] { return models::config::serialize_app_config(config, 2); });
  with_context("Failed to write config file", [&] { files::write_file_atomic(path, text); });
  logger()->info("Config saved to {}", quoted_form(path));
}

void ConfigStore::write_file(const AppConfig& config) const {
  write_to(config_path(), config);
}

void ConfigStore::save(const AppConfig& config) {
  const fs::path path = config_path();
  write_to(path, config);
  remember(config, file_version(path));
}

AppConfig ConfigStore::update(const std::function<void(AppConfig&)>& change) {
  std::lock_guard in_process(update_mu_);
  const fs::path path = config_path();
  platform::FileLock across(lock_path(path));
  if (before_update_read_) before_update_read_();
  // Read here, under the locks already held; the locks are never taken again
  // below, whatever the file turns out to hold.
  AppConfig c = file_version(path).missing ? defaults_for(path) : read_repaired(path).first;
  change(c);
  write_to(path, c);
  remember(c, file_version(path));
  return c;
}

void ConfigStore::invalidate() {
  std::unique_lock lock(cache_mu_);
  record_.reset();
}

void ConfigStore::set_before_update_read_for_testing(std::function<void()> hook) {
  before_update_read_ = std::move(hook);
}

AppConfig load_or_defaults(ConfigStore& store) {
  try {
    return store.load();
  } catch (const std::exception&) {
    return models::config::default_app_config();
  }
}

std::vector<std::string> current_media_folders(ConfigStore& store) {
  return effective_media_folders(load_or_defaults(store).media_folders, store.environment().home);
}

ClaudeBackend claude_backend_from_legacy(bool use_local_claude, std::string_view model) {
  if (!use_local_claude) return ClaudeBackend::Anthropic;
  return is_cloud_model(model) ? ClaudeBackend::OllamaCloud : ClaudeBackend::OllamaLocal;
}

bool is_cloud_model(std::string_view model) {
  // Names pasted from web pages arrive with no-break and other Unicode spaces.
  model = text::trim_white_space(model);
  auto colon = model.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string tag = text::ascii_lower(model.substr(colon + 1));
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

std::optional<models::config::HostArch> host_arch_of_machine(std::string_view machine) {
  using models::config::HostArch;
  if (machine == "x86_64" || machine == "amd64" || machine == "i386" || machine == "i486" ||
      machine == "i586" || machine == "i686") {
    return HostArch::Intel;
  }
  if (machine == "aarch64" || machine == "arm64") {
    return HostArch::AppleSilicon;
  }
  return std::nullopt;
}

std::optional<std::string> active_identity_id(ConfigStore& store) {
  try {
    return store.load().active_identity_id;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::pair<std::string, fs::path>> active_identity_demo_root(ConfigStore& store) {
  try {
    AppConfig c = store.load();
    const auto* id = models::config::active_identity(c);
    if (!id || !id->demo_dataset_root) return std::nullopt;
    return std::make_pair(id->id, fs::path(*id->demo_dataset_root));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

AgentHarnessKind configured_agent_engine(ConfigStore& store) {
  try {
    return store.load().agent_harness;
  } catch (const std::exception&) {
    return AgentHarnessKind::Claude;
  }
}

}  // namespace tessaly::services::config_service
