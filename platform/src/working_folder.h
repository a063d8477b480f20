// The process's working folder, which every child process inherits.
#pragma once

#include <filesystem>
#include <optional>

namespace tessaly::platform {

// Makes `folder` the process's working folder. Throws std::system_error
// (the system's text names the folder) when it cannot.
void set_working_folder(const std::filesystem::path& folder);

// The process's working folder; none when the system cannot say (it was
// removed, or is too long to give).
std::optional<std::filesystem::path> working_folder();

}  // namespace tessaly::platform
