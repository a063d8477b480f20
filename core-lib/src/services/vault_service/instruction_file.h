// The agent instruction file `CLAUDE.md` at the vault root, and the brand
// skill (the edition's own skill, `.claude/skills/<edition id>`).
//
// The person owns `CLAUDE.md`: the engine creates it once from the
// edition's template and afterwards changes only two things in it, and only
// when they need to change: links to the per-edition reference files of
// older builds are repointed at the brand skill, and the someone-else's
// section follows the vault's mark. A file that is not UTF-8 is not touched.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/edition.h"

namespace tessaly::services::vault_service {

// The edition's template with its placeholders filled: {{APPLE_NOTES}} (its
// whole line goes), {{APP_NAME}} (`app_name`), {{REFERENCE_FILE}},
// {{MCP_SERVER}} (the edition id) and {{APP_CLI}} (the engine's name).
std::string render_claude_md(std::string_view app_name,
                             const edition::Edition& edition = edition::current());

// The reference files older builds wrote at the vault root, one per
// edition, in the edition order (".tessaly-reference.md", ...).
std::vector<std::string> legacy_reference_files();

// ".claude/skills/<edition id>/SKILL.md", what `CLAUDE.md` points at.
std::string brand_skill_link(const edition::Edition& edition = edition::current());

// Installs the brand skill (SKILL.md and references/using-the-app.md) and
// removes the legacy reference files. A missing vault is skipped. Throws
// the error of install_skill.
void install_brand_skill(const std::filesystem::path& vault,
                         const edition::Edition& edition = edition::current());

// Creates `CLAUDE.md` when absent (throws "Failed to create CLAUDE.md"),
// then repoints legacy links and adds or removes the someone-else's
// section; those two only log their failures.
void update_claude_md(const std::filesystem::path& vault, std::string_view app_name,
                      bool someone_elses, const edition::Edition& edition = edition::current());

}  // namespace tessaly::services::vault_service
