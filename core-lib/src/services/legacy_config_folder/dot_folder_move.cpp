#include "core-lib/src/services/legacy_config_folder/dot_folder_move.h"

#include "platform/src/file_io.h"

namespace tessaly::services::legacy_config_folder {

MoveOutcome move_legacy_dot_folder(const std::filesystem::path& vault_root,
                                   std::string_view dot_folder) {
  const auto legacy = vault_root / kLegacyDotFolder;
  std::error_code ec;
  if (dot_folder == kLegacyDotFolder || !std::filesystem::is_directory(legacy, ec)) {
    return NothingToMove{};
  }
  const auto target = vault_root / dot_folder;
  // Anything under the target name counts, a dangling link included: a
  // rename must never replace it.
  if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) return TargetExists{};
  try {
    platform::rename_replace(legacy, target);
  } catch (const std::system_error& e) {
    return MoveFailed{e.code(), e.what()};
  }
  return Moved{target};
}

}  // namespace tessaly::services::legacy_config_folder
