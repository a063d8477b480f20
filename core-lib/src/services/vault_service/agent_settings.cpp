#include "core-lib/src/services/vault_service/agent_settings.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <system_error>

#include "core-lib/src/services/vault_service/file_io.h"
#include "core-lib/src/services/vault_service/vault_paths.h"
#include "core/src/error.h"
#include "core/src/files/atomic_write.h"

namespace tessaly::services::vault_service {
namespace {

using nlohmann::json;

constexpr std::string_view kBrowserDownloadsRead = "Read(~/.browser-automation/downloads/**)";
constexpr std::string_view kLegacyDownloadsRead = "Read(~/Downloads/**)";

bool holds(const json& array, std::string_view s) {
  return std::any_of(array.begin(), array.end(), [&](const json& e) {
    return e.is_string() && e.get_ref<const std::string&>() == s;
  });
}

void append_missing(json& array, std::string_view s) {
  if (!holds(array, s)) array.push_back(std::string(s));
}

void remove_all(json& array, std::string_view s) {
  json kept = json::array();
  for (auto& e : array) {
    if (!(e.is_string() && e.get_ref<const std::string&>() == s)) kept.push_back(std::move(e));
  }
  array = std::move(kept);
}

// Pretty JSON with two-space indentation and a final line feed; none when
// the value holds text that is not UTF-8 (a path from the machine), which
// must not be written in a replaced form.
std::optional<std::string> pretty(const json& value) {
  try {
    return value.dump(2) + "\n";
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::string daemon_exe_stem(const edition::Edition& edition) {
  return std::string(edition.engine_name);
}

std::string agent_command_name(std::string_view server_name, std::string_view exe_file_name,
                               bool use_file_name) {
  if (!use_file_name) return std::string(server_name);
  if (exe_file_name.size() > 3 && exe_file_name.ends_with(".exe")) {
    exe_file_name.remove_suffix(4);
  }
  return std::string(exe_file_name);
}

std::vector<std::string> agent_extra_directories(std::string_view home, std::string_view separator,
                                                 std::string_view logs_dir) {
  return {fmt::format("{}{}.browser-automation{}downloads", home, separator, separator),
          std::string(logs_dir)};
}

void add_additional_directories(json& settings, const std::vector<std::string>& folders) {
  if (!settings.contains("permissions")) settings["permissions"] = json::object();
  auto& permissions = settings["permissions"];
  if (!permissions.is_object()) return;
  if (!permissions.contains("additionalDirectories")) {
    permissions["additionalDirectories"] = json::array();
  }
  auto& dirs = permissions["additionalDirectories"];
  if (!dirs.is_array()) return;
  for (const auto& f : folders) append_missing(dirs, f);
}

void remove_legacy_downloads_grants(json& settings, std::string_view downloads_folder) {
  auto p = settings.find("permissions");
  if (p == settings.end() || !p->is_object()) return;
  if (auto d = p->find("additionalDirectories"); d != p->end() && d->is_array()) {
    remove_all(*d, downloads_folder);
  }
  if (auto a = p->find("allow"); a != p->end() && a->is_array()) {
    remove_all(*a, kLegacyDownloadsRead);
  }
}

std::array<std::string, 2> engine_tool_rules(std::string_view command_name) {
  return {fmt::format("Bash({} tool:*)", command_name),
          fmt::format("PowerShell({} tool:*)", command_name)};
}

McpRemoval remove_mcp_servers(json& mcp, std::span<const std::string_view> names) {
  if (!mcp.is_object()) return McpRemoval::NothingRemoved;
  auto servers = mcp.find("mcpServers");
  if (servers == mcp.end() || !servers->is_object()) return McpRemoval::NothingRemoved;
  bool removed = false;
  for (auto name : names) removed = servers->erase(std::string(name)) > 0 || removed;
  if (!removed) return McpRemoval::NothingRemoved;
  if (mcp.size() == 1 && servers->empty()) return McpRemoval::RemovedNothingElse;
  return McpRemoval::RemovedRestKept;
}

void remove_engine_mcp_entry(const std::filesystem::path& vault, const edition::Edition& edition) {
  const auto path = vault / ".mcp.json";
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return;
  const auto target = rewrite_target(vault, path);
  if (!target) {
    vault_log()->warn("{} leads outside the vault; leaving it as it is", path.string());
    return;
  }
  json mcp;
  auto text = read_text(path);
  if (text) mcp = json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (!text || mcp.is_discarded()) {
    vault_log()->warn("{} is not readable JSON; leaving it as it is", path.string());
    return;
  }
  const std::string_view ours[] = {edition.id};
  switch (remove_mcp_servers(mcp, ours)) {
    case McpRemoval::NothingRemoved:
      return;
    case McpRemoval::RemovedRestKept: {
      auto out = pretty(mcp);
      if (!out) {
        vault_log()->warn("{} is not readable JSON; leaving it as it is", path.string());
        return;
      }
      with_context("Failed to write .mcp.json", [&] { files::write_file_atomic(*target, *out); });
      vault_log()->info("Removed our {} entry from .mcp.json; kept the rest", edition.id);
      return;
    }
    case McpRemoval::RemovedNothingElse:
      std::filesystem::remove(path, ec);
      if (ec) throw Error("Failed to remove .mcp.json", std::system_error(ec));
      vault_log()->info("Removed .mcp.json (it held only our {} entry)", edition.id);
      return;
  }
}

void merge_agent_settings_value(json& settings, const AgentSettingsContext& ctx) {
  const auto& edition = *ctx.edition;
  const auto command = agent_command_name(edition.id, edition.engine_name, true);
  if (!settings.contains("permissions")) settings["permissions"] = json::object();
  auto& permissions = settings["permissions"];
  if (!permissions.contains("allow")) permissions["allow"] = json::array();
  auto& allow = permissions["allow"];
  if (allow.is_array()) {
    remove_all(allow, fmt::format("mcp__{}", edition.id));
    for (const auto& rule : engine_tool_rules(command)) append_missing(allow, rule);
    for (std::string_view rule : {"Bash(browser-automation:*)", "Skill(browser-automation)",
                                  "PowerShell(browser-automation:*)"}) {
      append_missing(allow, rule);
    }
  }
  if (ctx.home) {
    const auto home = ctx.home->string();
    add_additional_directories(settings,
                               agent_extra_directories(home, ctx.separator, ctx.logs_dir.string()));
    if (allow.is_array()) append_missing(allow, kBrowserDownloadsRead);
    remove_legacy_downloads_grants(settings, home + ctx.separator + "Downloads");
  }
  if (auto servers = settings.find("enabledMcpjsonServers"); servers != settings.end()) {
    if (servers->is_array()) remove_all(*servers, edition.id);
    if (servers->is_null() || (servers->is_array() && servers->empty())) {
      settings.erase("enabledMcpjsonServers");
    }
  }
}

void merge_agent_settings(const std::filesystem::path& vault, const AgentSettingsContext& ctx) {
  const auto folder = vault / ".claude";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw Error("Failed to create .claude/ directory", std::system_error(ec));
  const auto path = folder / "settings.json";

  // A file the person or Claude Code wrote that we cannot read is theirs to
  // mend: replacing it would drop every permission and hook it holds.
  json settings = json::object();
  const auto target = rewrite_target(vault, path);
  if (!target) {
    vault_log()->warn("{} leads outside the vault; leaving it as it is", path.string());
    return;
  }
  if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
    auto text = read_text(path);
    if (text) settings = json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (!text || settings.is_discarded()) {
      vault_log()->warn("{} is not readable JSON; leaving it as it is", path.string());
      return;
    }
    const auto p = settings.find("permissions");
    if (!settings.is_object() || (p != settings.end() && !p->is_object())) {
      vault_log()->warn(
          "{} is not a JSON object with an object of permissions; leaving it as it is",
          path.string());
      return;
    }
  }
  merge_agent_settings_value(settings, ctx);
  auto out = pretty(settings);
  if (!out) {
    vault_log()->warn("The entries for {} hold text that is not UTF-8; leaving it as it is",
                      path.string());
    return;
  }
  with_context("Failed to write .claude/settings.json",
               [&] { files::write_file_atomic_if_changed(*target, *out); });
  vault_log()->info("Updated .claude/settings.json: `{} tool` allowed",
                    agent_command_name(ctx.edition->id, ctx.edition->engine_name, true));
}

}  // namespace tessaly::services::vault_service
