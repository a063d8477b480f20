// The edition's support folder and the git program. (The application name
// and bundle identifier the engine's folders are named after live in the
// start-up context: Environment::app_name and bundle_id.) Any thread may
// call these.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/src/environment.h"

namespace tessaly::paths {

// The edition's folder under the local application-data folder, where the
// installer and the engine leave markers for each other. Named after the
// edition's display name (TESSALY_APP_NAME does not move it). None when
// there is no such folder. Neither created nor checked.
std::optional<std::filesystem::path> support_folder(const Environment& env);

// The git program as an absolute path, when one on the context's PATH
// answers "git --version" with exit code 0. Probed once per PATH value, on
// first use (the first caller waits for the probe); a git installed later
// is not noticed.
std::optional<std::filesystem::path> git_program(const Environment& env);

// The probe behind git_program, for a given PATH value. Only absolute PATH
// entries are searched: an empty or relative entry would stand for the
// working folder, where a planted "git" must never be run.
std::optional<std::filesystem::path> probe_git(std::string_view path_value);

// The first executable `name` in the absolute entries of `path_value`.
std::optional<std::filesystem::path> find_on_path(std::string_view name,
                                                  std::string_view path_value);

}  // namespace tessaly::paths
