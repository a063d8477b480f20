#include "core-lib/src/services/entity_generator/entity_files.h"

#include <algorithm>
#include <system_error>

#include "core/src/error.h"
#include "core/src/models/config/vault_folders.h"

namespace tessaly::services::entity_generator {
namespace {

namespace fs = std::filesystem;

bool holds(std::string_view s, std::string_view part) {
  return s.find(part) != std::string_view::npos;
}

std::string type_list() {
  std::string out = "[";
  for (std::size_t i = 0; i < kEntityTypes.size(); ++i) {
    if (i > 0) out += ", ";
    out += "\"" + std::string(kEntityTypes[i]) + "\"";
  }
  return out + "]";
}

// The checks that need no configuration, in the order they answer.
std::optional<std::string> refuse_type_or_slug(std::string_view type, std::string_view slug) {
  if (std::find(kEntityTypes.begin(), kEntityTypes.end(), type) == kEntityTypes.end()) {
    return "Invalid entity type '" + std::string(type) + "'. Must be one of: " + type_list();
  }
  if (holds(slug, "..") || holds(slug, "/") || holds(slug, "\\") ||
      holds(slug, std::string_view("\0", 1))) {
    return "Invalid slug";
  }
  return std::nullopt;
}

bool is_one_folder_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && !holds(name, "/") && !holds(name, "\\") &&
         !holds(name, std::string_view("\0", 1));
}

}  // namespace

EntityPath entity_file_path(const fs::path& registry, std::string_view identity,
                            std::string_view type, std::string_view slug) {
  if (auto refusal = refuse_type_or_slug(type, slug)) return *refusal;
  // The identity comes from the configuration, which agents may edit too.
  if (!is_one_folder_name(identity)) {
    return "Invalid active identity id '" + std::string(identity) + "'";
  }
  return registry / fs::path(identity) / fs::path(type) / fs::path(std::string(slug) + ".md");
}

EntityPath resolve_entity_file(std::string_view type, std::string_view slug,
                               config_service::ConfigStore& config) {
  if (auto refusal = refuse_type_or_slug(type, slug)) return *refusal;
  try {
    return resolve_entity_file(type, slug, config.load());
  } catch (const Error& e) {
    return std::string(e.what());
  }
}

EntityPath resolve_entity_file(std::string_view type, std::string_view slug,
                               const models::config::AppConfig& config) {
  if (auto refusal = refuse_type_or_slug(type, slug)) return *refusal;
  if (!config.active_identity_id) return std::string("No active identity configured");
  auto path = entity_file_path(models::config::registry_path(config), *config.active_identity_id,
                               type, slug);
  if (auto* p = std::get_if<fs::path>(&path)) {
    std::error_code ec;
    if (const auto st = fs::status(*p, ec); ec) {
      return "Entity file not found: " + std::string(type) + "/" + std::string(slug) + ".md";
    }
  }
  return path;
}

}  // namespace tessaly::services::entity_generator
