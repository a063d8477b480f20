#include "core-lib/src/services/legacy_config_folder/migrate.h"

#include "core-lib/src/services/legacy_config_folder/dot_folder_move.h"
#include "core/src/edition.h"
#include "core/src/error.h"
#include "core/src/log.h"
#include "core/src/quote.h"

namespace tessaly::services::legacy_config_folder {

std::optional<std::filesystem::path> migrate_vault_config_dir(
    const std::filesystem::path& vault_root) {
  return migrate_vault_config_dir(vault_root, edition::current().dot_folder);
}

std::optional<std::filesystem::path> migrate_vault_config_dir(
    const std::filesystem::path& vault_root, std::string_view dot_folder) {
  static const auto logger = log::get("tessaly::services::legacy_config_folder");
  auto outcome = move_legacy_dot_folder(vault_root, dot_folder);
  if (auto* moved = std::get_if<Moved>(&outcome)) {
    logger->info("Migrated vault config directory {}: {} -> {}", quoted_form(vault_root),
                 kLegacyDotFolder, dot_folder);
    return moved->target;
  }
  if (std::holds_alternative<TargetExists>(outcome)) {
    logger->warn(
        "vault {} has BOTH {} and {} — leaving both alone. Merging them would discard one of two "
        "frozen CloudKit zone scopes, which re-uploads a vault and shows it twice on the phone.",
        quoted_form(vault_root), kLegacyDotFolder, dot_folder);
    return std::nullopt;
  }
  if (auto* failed = std::get_if<MoveFailed>(&outcome)) {
    throw Error("Failed to rename the vault's configuration folder " +
                    quoted_form(vault_root / kLegacyDotFolder),
                Error(failed->message));
  }
  return std::nullopt;
}

}  // namespace tessaly::services::legacy_config_folder
