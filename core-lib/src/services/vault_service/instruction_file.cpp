#include "core-lib/src/services/vault_service/instruction_file.h"

#include <fmt/format.h>

#include <system_error>

#include "core-lib/src/services/vault_service/agent_settings.h"
#include "core-lib/src/services/vault_service/file_io.h"
#include "core-lib/src/services/vault_service/skills.h"
#include "core-lib/src/services/vault_service/texts.h"
#include "core-lib/src/services/vault_service/vault_paths.h"
#include "core/src/error.h"
#include "core/src/files/atomic_write.h"
#include "core/src/text/utf8.h"
#include "decisions/src/cards/someone_elses.h"
#include "decisions/src/skill_guide/app_skill_guide.h"

namespace tessaly::services::vault_service {
namespace {

namespace fs = std::filesystem;

std::string legacy_reference_file(const edition::Edition& edition) {
  return fmt::format(".{}-reference.md", edition.id);
}

// The file as text, or none when it cannot be read or is not UTF-8: a file
// we cannot read as text is left exactly as it is.
std::optional<std::string> read_utf8(const fs::path& path) {
  auto text = read_text(path);
  if (!text || !text::is_valid_utf8(*text)) return std::nullopt;
  return text;
}

}  // namespace

std::string render_claude_md(std::string_view app_name, const edition::Edition& edition) {
  const auto tmpl = embedded_text(fmt::format("editions/{}/CLAUDE.md", edition.id));
  if (!tmpl)
    throw Error(fmt::format("This build carries no CLAUDE.md template for {}", edition.id));
  auto text = replace_all(std::string(*tmpl), "{{APPLE_NOTES}}\n", "");
  text = replace_all(std::move(text), "{{APP_NAME}}", app_name);
  text = replace_all(std::move(text), "{{REFERENCE_FILE}}", legacy_reference_file(edition));
  text = replace_all(std::move(text), "{{MCP_SERVER}}", edition.id);
  return replace_all(std::move(text), "{{APP_CLI}}", daemon_exe_stem(edition));
}

std::vector<std::string> legacy_reference_files() {
  std::vector<std::string> out;
  for (const auto& e : edition::all()) out.push_back(legacy_reference_file(e));
  return out;
}

std::string brand_skill_link(const edition::Edition& edition) {
  return fmt::format(".claude/skills/{}/SKILL.md", edition.id);
}

void install_brand_skill(const fs::path& vault, const edition::Edition& edition) {
  std::error_code ec;
  if (!fs::exists(vault, ec)) {
    vault_log()->debug("Tessaly folder doesn't exist yet, skipping reference file update");
    return;
  }
  auto skill = shipped_skill(fmt::format("editions/{}/brand", edition.id), std::string(edition.id),
                             edition_source_prefix(edition));
  skill.extra_files.push_back(
      {"references/using-the-app.md", decisions::skill_guide::app_skill_guide(edition)});
  fs::remove(vault / ".claude/skills" / std::string(edition.id) / "references/life-domains.md", ec);
  install_skill(vault, skill, edition);
  for (const auto& name : legacy_reference_files()) {
    const auto path = vault / name;
    if (!fs::exists(fs::symlink_status(path, ec))) continue;
    if (fs::remove(path, ec)) {
      vault_log()->info("Removed {}: the brand skill replaces it", path.string());
    } else {
      vault_log()->warn("Could not remove {}: {}", path.string(), ec.message());
    }
  }
}

void update_claude_md(const fs::path& vault, std::string_view app_name, bool someone_elses,
                      const edition::Edition& edition) {
  const auto path = vault / "CLAUDE.md";
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(path, ec))) {
    with_context("Failed to create CLAUDE.md",
                 [&] { files::write_file_atomic(path, render_claude_md(app_name, edition)); });
    vault_log()->info("Created new CLAUDE.md at root");
  }

  // A CLAUDE.md that is a link (to AGENTS.md, say) stays one: its target is
  // rewritten, and only when it lies inside the vault.
  const auto target = rewrite_target(vault, path);
  if (!target) {
    vault_log()->warn("{} leads outside the vault; leaving it as it is", path.string());
    return;
  }
  auto text = read_utf8(*target);
  if (!text) return;
  const auto link = brand_skill_link(edition);
  std::string repointed = *text;
  for (const auto& name : legacy_reference_files()) repointed = replace_all(repointed, name, link);
  if (repointed != *text) {
    try {
      files::write_file_atomic(*target, repointed);
      vault_log()->info("Repointed CLAUDE.md's reference link to {} at {}", link, path.string());
    } catch (const std::exception& e) {
      vault_log()->warn("Could not repoint CLAUDE.md reference link: {}", describe(e));
    }
  }

  text = read_utf8(*target);
  if (!text) return;
  auto marked = decisions::cards::sync_someone_elses_section(*text, someone_elses);
  if (marked == *text) return;
  try {
    files::write_file_atomic(*target, marked);
    vault_log()->info("CLAUDE.md: someone else's section {}", someone_elses ? "added" : "removed");
  } catch (const std::exception& e) {
    vault_log()->warn("Could not mark CLAUDE.md as someone else's: {}", describe(e));
  }
}

}  // namespace tessaly::services::vault_service
