// Small file helpers of the vault service.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tessaly::services::vault_service {

// The whole file, or none when it cannot be opened or read (a missing file,
// a folder of that name).
std::optional<std::string> read_text(const std::filesystem::path& path);

}  // namespace tessaly::services::vault_service
