#include "core-lib/src/services/entity_generator/entity_generator.h"

#include "core/src/edition.h"
#include "core/src/error.h"
#include "core/src/files/atomic_write.h"
#include "core/src/log.h"
#include "core/src/models/config/vault_folders.h"

namespace tessaly::services::entity_generator {
namespace {

auto logger() {
  return log::get("tessaly::services::entity_generator");
}

}  // namespace

EntityCounts generate_entities(const models::config::AppConfig&, EntityIndex&) {
  logger()->debug("Entity generation skipped — {} has no knowledge graph", edition::current().id);
  return {};
}

EntityPath write_entity_file(const models::config::AppConfig& config, std::string_view type,
                             std::string_view slug, std::string_view text, EntityIndex& index) {
  if (!config.active_identity_id) return std::string("No active identity configured");
  auto path = entity_file_path(models::config::registry_path(config), *config.active_identity_id,
                               type, slug);
  if (auto* p = std::get_if<std::filesystem::path>(&path)) {
    files::write_file_atomic(*p, text);
    with_context("Failed to index entity file " + p->string(),
                 [&] { index.index_entity_file(*p); });
  }
  return path;
}

}  // namespace tessaly::services::entity_generator
