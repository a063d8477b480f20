// The modification time of a note file as the index stores it, and whether
// a stored path still names a file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tessaly::services::registry_index {

// The file's last-write time in whole seconds since 1970-01-01 UTC; nullopt
// when it cannot be read or lies before 1970.
std::optional<std::int64_t> file_mtime_seconds(const std::filesystem::path& file);

// Whether `stored`, a path as the index stores it (UTF-8, a name that is not
// UTF-8 written with the replacement character), names an entry whose real
// name is not UTF-8: its folder holds an entry whose name reads as the same
// text. Such a path finds no file by its text, yet the file is there.
bool names_entry_lossily(const std::string& stored);

}  // namespace tessaly::services::registry_index
