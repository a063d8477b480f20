// Whether this computer can run the git program, and errors of file reads
// and writes that name the file. Shared by the vault repository layer and
// the card readers and writers.
#pragma once

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "core/src/error.h"

namespace tessaly::services::vault_repo {

// "git" when `git --version` could be run and ended with exit code 0 the
// first time this was asked in this process; none otherwise. The probe runs
// once (concurrent first callers wait for it) and its answer holds until the
// process ends, even when git is installed or removed meanwhile.
std::optional<std::string> git_command();

// The probe itself, for `program`: runs it with "--version" (both output
// streams discarded) and gives `program` when it starts and exits with code
// 0, none otherwise. Never throws.
std::optional<std::string> probe_git_command(const std::string& program);

// Runs the file read `read` and gives its result; a failure comes back as an
// Error "reading <path>" over the I/O error.
template <class F>
auto with_reading_context(F&& read, const std::filesystem::path& path) -> decltype(read()) {
  try {
    return std::forward<F>(read)();
  } catch (const std::exception& e) {
    throw Error("reading " + path.string(), e);
  }
}

// Runs the file write `write`; a failure comes back as an Error
// "writing <path>" over the I/O error.
template <class F>
void with_writing_context(F&& write, const std::filesystem::path& path) {
  try {
    std::forward<F>(write)();
  } catch (const std::exception& e) {
    throw Error("writing " + path.string(), e);
  }
}

}  // namespace tessaly::services::vault_repo
