// Small helpers shared by the vault service's files.
#pragma once

#include <spdlog/logger.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly::services::vault_service {

// The whole file, or none when it cannot be opened or read (a missing file,
// a folder of that name).
std::optional<std::string> read_text(const std::filesystem::path& path);

// `text` with every occurrence of `from` replaced by `to`, left to right.
std::string replace_all(std::string text, std::string_view from, std::string_view to);

// The module's logger ("tessaly::services::vault_service").
const std::shared_ptr<spdlog::logger>& vault_log();

}  // namespace tessaly::services::vault_service
