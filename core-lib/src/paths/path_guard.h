// The tool path guard: whether an agent may use a path it names (to read,
// walk or export). Paths inside the allowed roots pass; while an agent works
// unattended everything else is refused; otherwise only the person's private
// folders are. A root that is or lies in a private folder opens it (the
// person set it up as a source); a root that holds private folders opens
// the rest of what it holds but never those folders: a media folder set to
// the home folder must not open ~/.ssh. Refusals are texts for the agent.
//
// Links are resolved before deciding, component by component as the system
// resolves them (a ".." steps out of where a link led, not out of the
// link's own folder): a path is judged by where it really leads, so a link
// inside the vault that points into a private folder is refused. Paths are
// judged by their bytes, whether or not their names are UTF-8. Any thread
// may call these.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/environment.h"
#include "core/src/models/config/app_config.h"

namespace tessaly::paths {

struct GuardContext {
  // Paths (bytes) under which every path may be used, except inside the
  // private folders a root holds.
  std::vector<std::string> roots;
  std::optional<std::string> home;  // the person's home folder
  bool strict = false;              // an agent session runs with nobody watching
  bool windows = false;             // the Windows path style (text only, no link resolving)
};

// The canonical absolute form of `text`: "/" as the only separator, no
// empty, "." or ".." components (".." at the root is dropped), no trailing
// separator except at the root; in the Windows style also a drive or "//"
// prefix and lower case. None when `text` is not absolute in that style.
// Pure: the disk is not consulted.
std::optional<std::string> normalize_guard_path(std::string_view text, bool windows);

// Whether canonical `path` lies in canonical `root` (whole components; an
// empty root holds everything).
bool path_is_within(std::string_view path, std::string_view root);

// The person's private folders under `ctx.home`, canonical; none without a home.
std::vector<std::string> protected_folders(const GuardContext& ctx);

// The context for the engine's start-up context and a loaded configuration
// (the defaults when it cannot be loaded): the configured folders (vault,
// notes, registry, media, sources), the engine's log, cache, vault cache and
// working folders (the last two are created), the system's temporary folder
// and `config_folder`, the configuration's folder, when known; the home
// folder; strict while an unattended session runs (KW_UNATTENDED_SESSION).
// Never fails.
GuardContext guard_context(const Environment& env, const models::config::AppConfig& config,
                           const std::optional<std::filesystem::path>& config_folder);

// None when `path` may be used, else the refusal for the agent (quoting the
// path as given).
std::optional<std::string> refuse_protected_path(const std::filesystem::path& path,
                                                 const GuardContext& ctx);

}  // namespace tessaly::paths
