// The modification time of a note file as the index stores it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace tessaly::services::registry_index {

// The file's last-write time in whole seconds since 1970-01-01 UTC; nullopt
// when it cannot be read or lies before 1970.
std::optional<std::int64_t> file_mtime_seconds(const std::filesystem::path& file);

}  // namespace tessaly::services::registry_index
