// Moving a vault's configuration dot-folder from the Tessaly edition's name
// (".tessaly") to the current edition's (".tallowin", ...), once, in one
// rename. The two folders are never merged: when both exist nothing is
// touched. The only step here that changes the file system.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

namespace tessaly::services::legacy_config_folder {

// The name vaults of the Tessaly edition and older versions use.
inline constexpr std::string_view kLegacyDotFolder = ".tessaly";

// No legacy folder, or the edition's own name is the legacy one.
struct NothingToMove {};
// Something already has the target name; both are left as they are.
struct TargetExists {};
// The rename failed; the legacy folder stays where it was.
struct MoveFailed {
  std::error_code error;
  std::string message;  // the system's text, naming both paths
};
// The legacy folder now has the target name.
struct Moved {
  std::filesystem::path target;
};

using MoveOutcome = std::variant<NothingToMove, TargetExists, MoveFailed, Moved>;

// Moves `vault_root/.tessaly` to `vault_root/<dot_folder>` when only the
// former exists as a folder.
MoveOutcome move_legacy_dot_folder(const std::filesystem::path& vault_root,
                                   std::string_view dot_folder);

}  // namespace tessaly::services::legacy_config_folder
