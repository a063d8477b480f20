#include "core-lib/src/app/claude_config_dir.h"

#include <system_error>

namespace tessaly::app {

std::optional<std::filesystem::path> claude_config_dir_in(const std::filesystem::path& folder) {
  std::filesystem::path dir = folder / "claude";
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec) || ec) return std::nullopt;
  return dir;
}

std::optional<std::filesystem::path> claude_config_dir_to_set(
    const platform::EnvironmentVariables& vars) {
  if (vars.get("CLAUDE_CONFIG_DIR")) return std::nullopt;
  // An empty KW_CONFIG_DIR names no folder (the engine then uses its own
  // configuration folder); joining it would pick up a `claude` folder in
  // whatever the current folder happens to be.
  auto config_dir = vars.non_empty("KW_CONFIG_DIR");
  if (!config_dir) return std::nullopt;
  return claude_config_dir_in(*config_dir);
}

}  // namespace tessaly::app
