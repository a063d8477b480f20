// What agents running in the vault are allowed without a prompt. Agents run
// the app's tools through the engine's command line ("<engine> tool <name>
// key=value ..."), so at every start the vault's `.claude/settings.json`
// gets the engine's allow rules merged in, and the MCP entry older builds
// put into `.mcp.json` (and its allow rule) is taken out again.
//
// Both files belong to the person and to Claude Code as much as to us: only
// the entries named below are touched, every other member is kept, and a
// file that cannot be read or parsed is logged and left exactly as it is.
// Files are replaced atomically and only when their bytes change.
#pragma once

#include <array>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/edition.h"

namespace tessaly::services::vault_service {

// The edition's engine executable name without extension ("tallowind"), the
// name agents type.
std::string daemon_exe_stem(const edition::Edition& edition = edition::current());

// With `use_file_name` the executable's file name without a trailing ".exe"
// (only looked for in names longer than three characters), else the server
// name.
std::string agent_command_name(std::string_view server_name, std::string_view exe_file_name,
                               bool use_file_name);

// The folders agents may read besides the vault: the browser automation's
// downloads folder in the home folder, then the engine's log folder.
std::vector<std::string> agent_extra_directories(std::string_view home, std::string_view separator,
                                                 std::string_view logs_dir);

// Appends each folder not yet in `permissions.additionalDirectories`,
// creating `permissions` and the array when missing. A `permissions` or
// array member of another type is left as it is.
void add_additional_directories(nlohmann::json& settings, const std::vector<std::string>& folders);

// Removes `downloads_folder` from `permissions.additionalDirectories` and
// every "Read(~/Downloads/**)" from `permissions.allow`, where those are
// arrays.
void remove_legacy_downloads_grants(nlohmann::json& settings, std::string_view downloads_folder);

// "Bash(<name> tool:*)" and "PowerShell(<name> tool:*)".
std::array<std::string, 2> engine_tool_rules(std::string_view command_name);

enum class McpRemoval {
  NothingRemoved,     // also when there is no `mcpServers` object
  RemovedRestKept,    // the file holds more than our entries
  RemovedNothingElse  // only an empty `mcpServers` is left
};

// Removes the named members of the value's `mcpServers` object.
McpRemoval remove_mcp_servers(nlohmann::json& mcp, std::span<const std::string_view> names);

// What the settings merge needs of the machine.
struct AgentSettingsContext {
  const edition::Edition* edition = &edition::current();
  std::optional<std::filesystem::path> home;  // none: the home-folder entries are skipped
  std::filesystem::path logs_dir;             // the engine's log folder
  // The separator put between the home folder and the names below it.
  std::string separator = "/";
};

// Takes this edition's server out of the vault's `.mcp.json`: the file is
// rewritten without it, or removed when it held nothing else. A missing
// file, or one without our entry, is not touched; an unreadable or
// unparsable one is logged and left. Throws tessaly::Error when the
// rewrite ("Failed to write .mcp.json") or the removal ("Failed to remove
// .mcp.json") fails.
void remove_engine_mcp_entry(const std::filesystem::path& vault,
                             const edition::Edition& edition = edition::current());

// Merges the engine's entries into `.claude/settings.json` (see the file's
// comment above). A missing file is created. Throws tessaly::Error when the
// `.claude` folder ("Failed to create .claude/ directory") or the file
// ("Failed to write .claude/settings.json") cannot be made.
void merge_agent_settings(const std::filesystem::path& vault, const AgentSettingsContext& ctx);

// The merge of merge_agent_settings on a parsed object (what is written).
void merge_agent_settings_value(nlohmann::json& settings, const AgentSettingsContext& ctx);

}  // namespace tessaly::services::vault_service
