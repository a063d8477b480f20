#include "core-lib/src/cli/startup_services.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "core-lib/src/services/registry_index/entity_rows.h"
#include "core-lib/src/startup/one_per_vault.h"
#include "core/src/models/config/vault_folders.h"
#include "platform/src/working_folder.h"

namespace tessaly::cli {
namespace {

namespace fs = std::filesystem;
namespace ri = services::registry_index;

// The entity generator's view of the open index.
class IndexEntities final : public services::entity_generator::EntityIndex {
 public:
  explicit IndexEntities(RegistryIndex& index) : index_(index) {}
  void index_entity_file(const fs::path& note) override { ri::index_entity_file(index_, note); }

 private:
  RegistryIndex& index_;
};

// Equal texts, compared in time that does not depend on where they differ.
bool same_secret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return diff == 0;
}

}  // namespace

http::Handler token_guarded_api(std::string token) {
  return [token = std::move(token)](const http::Request& req) {
    const auto auth = req.header("Authorization");
    constexpr std::string_view kBearer = "Bearer ";
    if (!auth || !auth->starts_with(kBearer) || !same_secret(auth->substr(kBearer.size()), token)) {
      return http::Reply::error(401,
                                "Missing or wrong engine token: send the token of "
                                "daemon.token as \"Authorization: Bearer <token>\"");
    }
    return http::Reply::error(404, "No such route: " + req.method + " " + req.path);
  };
}

StartupServices default_startup_services(const Environment& env) {
  StartupServices s;
  s.set_working_folder = [](const fs::path& folder) { platform::set_working_folder(folder); };
  s.stop_earlier_daemons = [](const fs::path& agent_cwd) {
    return startup::stop_earlier_daemons(agent_cwd, std::chrono::seconds(15));
  };
  s.generate_entities = [](const fs::path& registry, const std::string& identity,
                           RegistryIndex& index) {
    models::config::AppConfig config;
    config.registry_path_override = registry.string();
    if (!identity.empty()) config.active_identity_id = identity;
    IndexEntities entities(index);
    return services::entity_generator::generate_entities(config, entities);
  };
  s.open_index = [env](const fs::path& registry, const models::config::AppConfig& config) {
    return ri::open_registry_index(registry, env, config);
  };
  s.api_handler = [](std::shared_ptr<daemon::DaemonState>, std::string token) {
    return token_guarded_api(std::move(token));
  };
  s.subscribe_folder_changes = [](const fs::path& root) {
    return services::folder_changes::note_changed_path(root);
  };
  s.folder_changes_live = [] { return services::folder_changes::folder_changes_live(); };
  return s;
}

}  // namespace tessaly::cli
