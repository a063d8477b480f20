// Process-wide names: the application name the engine's folders are named
// after, the bundle identifier, the edition's support folder, and the git
// program. Any thread may call these.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly::paths {

// TESSALY_APP_NAME when it is set, well-formed UTF-8 and not empty (kept as
// given, spaces and all), else the edition's display name. Fixed on first use
// for the life of the process.
const std::string& app_name();

// TESSALY_BUNDLE_ID by the same rule, else the edition's bundle identifier.
// Fixed on first use.
const std::string& bundle_id();

// The rule behind both: `value` when usable, else `fallback`.
std::string env_or(const char* value, std::string_view fallback);

// The edition's folder under the local application-data folder, where the
// installer and the engine leave markers for each other. Named after the
// edition's display name (TESSALY_APP_NAME does not move it). None when
// there is no such folder. Neither created nor checked; read on every call.
std::optional<std::filesystem::path> support_folder();

// The git program as an absolute path, when one on PATH answers
// "git --version" with exit code 0. Probed once, on first use (the first
// caller waits for the probe); a git installed later is not noticed.
std::optional<std::filesystem::path> git_program();

// The probe behind git_program, for a given PATH value. Only absolute PATH
// entries are searched: an empty or relative entry would stand for the
// working folder, where a planted "git" must never be run.
std::optional<std::filesystem::path> probe_git(std::string_view path_value);

// The first executable `name` in the absolute entries of `path_value`.
std::optional<std::filesystem::path> find_on_path(std::string_view name,
                                                  std::string_view path_value);

// Reads a child's output pipe to its end and closes it; takes ownership of
// `fd`. A failing read ends the reading and keeps what came before. Meant to
// run on a thread of its own while the runner waits for the child, so a
// child that writes more than a pipe holds never blocks.
std::string drain_pipe(int fd);

}  // namespace tessaly::paths
