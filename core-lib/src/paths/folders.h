// The engine's per-user folders outside the vault: what belongs to this
// machine, not to the vault. The Windows build keeps them under
// %LOCALAPPDATA%; here they live under the local application-data folder
// (XDG_DATA_HOME, usually ~/.local/share), as the start-up context names it.
//
// None of these fails: without a home folder the cache and log folders are
// relative paths, and a caller that then writes there meets the error
// itself. Any thread may call them.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/src/environment.h"

namespace tessaly::paths {

// <local data>/<app name>/Cache: the machine-wide cache folder, which also
// holds one folder per vault under "vaults". Not created here.
std::filesystem::path cache_dir(const Environment& env);

// <local data>/<app name>/Logs. Not created here.
std::filesystem::path logs_dir(const Environment& env);

// The layouts behind cache_dir and logs_dir, for a given local data folder.
std::filesystem::path cache_dir_for(const std::filesystem::path& local_data,
                                    std::string_view app_name);
std::filesystem::path logs_dir_for(const std::filesystem::path& local_data,
                                   std::string_view app_name);

// <local data>/<bundle id>: application state (export folders, explore
// cache). Not created here, except that without a local data folder the
// state goes to a private per-user folder under the system's temporary
// folder, created with mode 0700 and checked to be this user's own, never a
// shared path that another user could have made first.
std::filesystem::path app_state_dir(const Environment& env);

// The private fallback base behind app_state_dir, under `temp` (created,
// mode 0700). Exposed for tests.
std::filesystem::path private_temp_base(const std::filesystem::path& temp);

}  // namespace tessaly::paths
