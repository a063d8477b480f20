#include "core-lib/src/services/vault_service/neighbours.h"

#include <nlohmann/json.hpp>

#include "core-lib/src/services/vault_service/file_io.h"
#include "core/src/error.h"

namespace tessaly::services::vault_service {

bool is_someone_elses_vault(const std::filesystem::path& vault, const edition::Edition& edition) {
  auto text = read_text(vault / std::string(edition.dot_folder) / "config.json");
  if (!text) return false;
  auto config = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (!config.is_object()) return false;
  auto member = config.find("someone_elses");
  return member != config.end() && member->is_boolean() && member->get<bool>();
}

NeighbourServices default_neighbour_services(const edition::Edition& edition) {
  return {
      [&edition](const std::filesystem::path& vault) {
        return is_someone_elses_vault(vault, edition);
      },
      [](const std::filesystem::path&) {
        throw Error(
            "not installed: this build has no home guard yet, so .claude/settings.json carries no "
            "deny rules or never-read hook for the person's home folders");
      },
      [](const std::filesystem::path&) {
        throw Error("not installed: this build carries no design skills yet");
      },
  };
}

}  // namespace tessaly::services::vault_service
