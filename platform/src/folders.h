// The per-user folders the program keeps its files in. On Windows these are
// known folders; here they are the XDG base folders under the home folder.
// Each honours its environment variable, so tests can point them all into a
// temporary home. The environment is read again on every call.
//
// Each returns nullopt when the environment gives no answer (no home folder
// at all). XDG variables holding a relative path are ignored, as the XDG base
// directory rules require.
#pragma once

#include <filesystem>
#include <optional>

namespace tessaly::platform {

// $HOME when it is an absolute path, else the home folder of the user's
// password entry.
std::optional<std::filesystem::path> home_dir();

// The user profile folder (USERPROFILE on Windows): the home folder.
std::optional<std::filesystem::path> profile_dir();

// Per-user settings (RoamingAppData): $XDG_CONFIG_HOME, else ~/.config.
std::optional<std::filesystem::path> roaming_app_data_dir();

// Per-user data kept on this machine (LocalAppData): $XDG_DATA_HOME, else
// ~/.local/share.
std::optional<std::filesystem::path> local_app_data_dir();

// Files that may be thrown away: $XDG_CACHE_HOME, else ~/.cache.
std::optional<std::filesystem::path> cache_dir();

// State that outlives a run but is not worth backing up: $XDG_STATE_HOME,
// else ~/.local/state.
std::optional<std::filesystem::path> state_dir();

// Sockets, FIFOs and other files that only live while the user is logged in:
// $XDG_RUNTIME_DIR, else "tessaly/runtime" under the state folder, created
// with mode 0700 (never a shared /tmp path another user could take first).
// Throws std::runtime_error / std::system_error when that fallback folder
// cannot be made private to this user.
std::optional<std::filesystem::path> runtime_dir();

// Makes `dir` (and its parents) exist, with `dir` itself a folder owned by
// this user with mode 0700; refuses anything someone else could have planted
// there (a link, a file, another user's folder). Throws std::runtime_error /
// std::system_error naming the folder.
void make_private_dir(const std::filesystem::path& dir);

}  // namespace tessaly::platform
