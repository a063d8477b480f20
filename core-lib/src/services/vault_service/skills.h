// Skills: folders under `.claude/skills` in the vault that Claude Code loads
// on demand. The engine installs its own at every start, refreshing them to
// this build's text, unless the person made one their own: a skill whose
// SKILL.md no longer carries the engine's `source` line is never written.
// Reference files a newer build dropped are pruned; the edition's renamed
// skills of older builds are removed.
//
// Names and relative paths never leave the vault: a skill name must be a
// plain folder name, extra files plain relative paths, and a skill folder
// that leads outside the vault (a link) is refused.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/edition.h"

namespace tessaly::services::vault_service {

struct SkillFile {
  std::string path;  // relative to the skill folder, "/"-separated
  std::string text;
};

struct SkillInstall {
  std::string name;
  std::string skill_md;
  // A whole source ("owner/package@1.2.3"), or a prefix ending in "@" that
  // accepts any version.
  std::string expected_source;
  std::vector<SkillFile> extra_files;
};

// The `source` value of a SKILL.md's front matter (unquoted), or none when
// the text has no front matter or no non-empty source line. Pure.
std::optional<std::string> skill_source(std::string_view skill_md);

// Whether a SKILL.md with this text is the engine's copy for the expected
// source (see SkillInstall::expected_source). Pure.
bool is_engine_copy(std::string_view skill_md, std::string_view expected_source);

// Installs or refreshes one skill; "{{APP_CLI}}" in every text becomes the
// edition's engine name. Leaves a person's edited skill alone (and logs it).
// Throws tessaly::Error on a refused name or path, or when a folder or file
// cannot be made ("Failed to create .claude/skills/<name>/", "Failed to
// write <name> SKILL.md", "Failed to write <name> <path>").
void install_skill(const std::filesystem::path& vault, const SkillInstall& skill,
                   const edition::Edition& edition = edition::current());

// A skill as shipped in the texts: <folder>/SKILL.md and every other file
// below <folder> as an extra file. Throws tessaly::Error when the build
// carries no such SKILL.md.
SkillInstall shipped_skill(std::string_view folder, std::string name, std::string expected_source);

// The edition's own skills (in order of installation), its renamed skills of
// older builds and the Notes folders its skills write to.
struct EditionSkills {
  std::vector<std::string_view> skills;
  std::vector<std::string_view> renamed;
  std::vector<std::string_view> notes_folders;  // relative to the vault
};
EditionSkills edition_skills(const edition::Edition& edition);

// "ombrevale/<edition id>@": the source prefix of the edition's skills.
std::string edition_source_prefix(const edition::Edition& edition);

// The skills every edition installs, before the design skills: bug-report,
// browser-automation, content-studio. The first error is thrown.
void install_common_skills(const std::filesystem::path& vault,
                           const edition::Edition& edition = edition::current());

// Removes the renamed skills that carry the edition's source line (a
// person's own skill of that name stays), installs the edition's skills and
// creates their Notes folders ("Failed to create <folder>").
void install_edition_skills(const std::filesystem::path& vault,
                            const edition::Edition& edition = edition::current());

}  // namespace tessaly::services::vault_service
