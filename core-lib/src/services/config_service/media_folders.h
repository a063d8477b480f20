// The folders outside the vault whose photos, videos and recordings the
// engine takes in.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::services::config_service {

// The folders of this computer under the home folder `home` that serve when
// the person has chosen none, worked out afresh from what exists. None
// without a home folder.
std::vector<std::string> default_media_folders(const std::optional<std::filesystem::path>& home);

// The person's choice when there is one (even an empty one), else the
// default list for `home`; sorted and without duplicates.
std::vector<std::string> effective_media_folders(
    const std::optional<std::vector<std::string>>& configured,
    const std::optional<std::filesystem::path>& home);

}  // namespace tessaly::services::config_service
