// Paths inside a vault built from names (a skill's name, an extra file's
// relative path, a folder of the layout). A name comes from a table in the
// build or from a person's configuration, and either way it must not reach
// outside the vault: these functions refuse anything that could.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace tessaly::services::vault_service {

// `root` joined with the "/"-separated relative path `rel`. Throws
// tessaly::Error ("Refusing the vault path "<rel>": ...") when `rel` is
// empty, absolute, holds a backslash, a NUL, or an empty, "." or ".."
// component. Pure: the disk is not consulted.
std::filesystem::path vault_child(const std::filesystem::path& root, std::string_view rel);

// Whether `path` (which need not exist) leads inside `root` once links are
// followed.
bool leads_inside(const std::filesystem::path& root, const std::filesystem::path& path);

// Where a rewrite of the file at `path` goes so that a link stays a link
// (CLAUDE.md is often a link to AGENTS.md): `path` itself when it is not a
// link, the file it leads to when that lies inside `root`, none when it
// leads outside the vault (such a file is not ours to change).
std::optional<std::filesystem::path> rewrite_target(const std::filesystem::path& root,
                                                    const std::filesystem::path& path);

// Whether `name` is usable as one folder name (no separator, not "." or "..",
// not empty, no NUL).
bool is_plain_name(std::string_view name);

}  // namespace tessaly::services::vault_service
