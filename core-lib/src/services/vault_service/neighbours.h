// What the scaffold needs of the agent guard rails and of the installed
// design skills, behind one small interface so that tests (and a later,
// fuller build of those services) can put their own in.
#pragma once

#include <filesystem>
#include <functional>

#include "core/src/edition.h"

namespace tessaly::services::vault_service {

struct NeighbourServices {
  // Whether the vault is kept for someone else (see is_someone_elses_vault).
  std::function<bool(const std::filesystem::path& vault)> is_someone_elses_vault;
  // Adds the home guard to `.claude/settings.json`; throws tessaly::Error.
  std::function<void(const std::filesystem::path& vault)> install_home_guard;
  // Installs the design skills under `.claude/skills`; throws tessaly::Error.
  std::function<void(const std::filesystem::path& vault)> install_design_skills;
};

// Reads the boolean member `someone_elses` of the vault's `config.json` in
// the edition's dot folder; false when the file is missing, unreadable, not
// JSON or lacks the member.
bool is_someone_elses_vault(const std::filesystem::path& vault,
                            const edition::Edition& edition = edition::current());

// The services of this build. The home guard and the design skills are not
// part of it yet: those two throw an error saying so (which the scaffold
// logs), so a vault never looks guarded or furnished when it is not.
NeighbourServices default_neighbour_services(const edition::Edition& edition = edition::current());

}  // namespace tessaly::services::vault_service
