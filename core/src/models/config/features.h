// The effective capture and processing switches: the stored `features`, or
// those derived from the edition and the chosen assets, narrowed by edition.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/src/models/config/app_config.h"

namespace tessaly::models::config {

// The switches for this build's edition.
AppFeatures app_features(const AppConfig& config);
// The switches for any edition id (ids outside the table included).
AppFeatures features_for_edition(const AppConfig& config, std::string_view edition_id);
// Whether the path's last component is the dot-folder of one of the editions.
bool is_edition_config_dir_name(const std::filesystem::path& path);

}  // namespace tessaly::models::config
