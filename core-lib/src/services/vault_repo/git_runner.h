// The one place where the engine runs the git program for a vault: fetch
// and push (so the person's own credential settings and Git LFS take part)
// and the steps that bring the working tree to a new commit.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "core-lib/src/services/vault_repo/vault_repo.h"

namespace tessaly::services::vault_repo {

// How long one run of git may take before it is stopped.
inline constexpr std::chrono::seconds kGitTimeLimit{300};

// Runs the handle's git program as `git -C <vault> <args...>` with PATH set
// to the handle's search path, GIT_TERMINAL_PROMPT=0 and
// GIT_LFS_SKIP_PUSH_LOCK_VERIFY=1 set on top of the engine's environment and the null device as
// input, and gives what it wrote to its standard output (empty when that is not valid UTF-8).
// Blocks until git ends or is stopped; the time limit runs on the process clock.
//
// Arguments are passed as words, never through a shell. Callers put paths
// after "--" and check revisions and references they did not make
// themselves (see is_safe_revision), so that no outside text becomes an
// option.
//
// Throws Error: "no git command on this Mac" (nothing is started), "cannot
// run git" over the system's reason, "git <args>: <its error text,
// trimmed>" for a non-zero exit, "git <args> took longer than 300s and was
// stopped". Remote credentials are taken out of every message.
std::string run_git(const VaultRepo& repo, const std::vector<std::string>& args,
                    std::chrono::seconds time_limit = kGitTimeLimit);

// Whether `text` may be passed to git as a revision or reference argument:
// not empty, not an option (no leading "-"), and free of white space,
// control characters and the characters git gives a meaning of its own
// (":", "^", "~", "?", "*", "[", "\\", "..", "@{").
bool is_safe_revision(std::string_view text);

}  // namespace tessaly::services::vault_repo
