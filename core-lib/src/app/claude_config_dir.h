// Claude Code's configuration folder for the agent sessions the engine
// starts: the `claude` folder inside the vault's configuration folder, when
// one is there and the person has not chosen another.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/src/environment.h"

namespace tessaly::app {

// `folder` joined with "claude" (no separator doubled; a relative folder
// gives a relative result) when that names an existing folder, links
// followed; none when it is missing, names a file or cannot be examined.
std::optional<std::filesystem::path> claude_config_dir_in(const std::filesystem::path& folder);

// What CLAUDE_CONFIG_DIR must be set to for `vars`: none when it is present
// with any value (the empty one included: the person's choice stands) or
// when KW_CONFIG_DIR is unset or empty; else claude_config_dir_in of
// KW_CONFIG_DIR.
std::optional<std::filesystem::path> claude_config_dir_to_set(
    const platform::EnvironmentVariables& vars);

}  // namespace tessaly::app
