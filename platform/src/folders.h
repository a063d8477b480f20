// The per-user folders the program keeps its files in. On Windows these are
// known folders; here they are the XDG base folders under the home folder.
// Each is worked out from a snapshot of the environment (environment.h), so
// tests point them all into a temporary home without touching the process.
//
// Each returns nullopt when the variables give no answer (no home folder at
// all). XDG variables holding a relative path are ignored, as the XDG base
// directory rules require. Values keep their bytes (no UTF-8 check).
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/src/environment.h"

namespace tessaly::platform {

// $HOME when it is an absolute path, else the home folder of the user's
// password entry.
std::optional<std::filesystem::path> home_dir(const EnvironmentVariables& vars);

// Per-user settings (RoamingAppData): $XDG_CONFIG_HOME, else ~/.config.
std::optional<std::filesystem::path> roaming_app_data_dir(const EnvironmentVariables& vars);

// Per-user data kept on this machine (LocalAppData): $XDG_DATA_HOME, else
// ~/.local/share.
std::optional<std::filesystem::path> local_app_data_dir(const EnvironmentVariables& vars);

// Files that may be thrown away: $XDG_CACHE_HOME, else ~/.cache.
std::optional<std::filesystem::path> cache_dir(const EnvironmentVariables& vars);

// State that outlives a run but is not worth backing up: $XDG_STATE_HOME,
// else ~/.local/state.
std::optional<std::filesystem::path> state_dir(const EnvironmentVariables& vars);

// Sockets, FIFOs and other files that only live while the user is logged in:
// $XDG_RUNTIME_DIR, else "tessaly/runtime" under the state folder, created
// with mode 0700 (never a shared /tmp path another user could take first).
// Throws std::runtime_error / std::system_error when that fallback folder
// cannot be made private to this user.
std::optional<std::filesystem::path> runtime_dir(const EnvironmentVariables& vars);

// The system's folder for temporary files: $TMPDIR when it is an absolute
// path, else /tmp. Not checked for existence.
std::filesystem::path temp_dir(const EnvironmentVariables& vars);

// Makes `dir` (and its parents) exist, with `dir` itself a folder owned by
// this user with mode 0700; refuses anything someone else could have planted
// there (a link, a file, another user's folder). Throws std::runtime_error /
// std::system_error naming the folder.
void make_private_dir(const std::filesystem::path& dir);

// Makes a new folder of mode 0700 with a fresh random name "<prefix>XXXXXX"
// in `parent`, which no one else can have made first. Throws
// std::system_error naming the folder.
std::filesystem::path make_unique_private_dir(const std::filesystem::path& parent,
                                              std::string_view prefix);

}  // namespace tessaly::platform
