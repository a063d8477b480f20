#include "core-lib/src/services/vault_service/skills.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "core-lib/src/services/vault_service/agent_settings.h"
#include "core-lib/src/services/vault_service/file_io.h"
#include "core-lib/src/services/vault_service/texts.h"
#include "core-lib/src/services/vault_service/vault_paths.h"
#include "core/src/error.h"
#include "core/src/files/atomic_write.h"

namespace tessaly::services::vault_service {
namespace {

namespace fs = std::filesystem;

std::string_view trim_chars(std::string_view s, std::string_view chars) {
  auto b = s.find_first_not_of(chars);
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(chars);
  return s.substr(b, e - b + 1);
}

constexpr std::string_view kSpace = " \t\r\n\v\f";

std::string with_cli(std::string_view text, const edition::Edition& edition) {
  return replace_all(std::string(text), "{{APP_CLI}}", daemon_exe_stem(edition));
}

void write_fatal(const fs::path& path, std::string_view text, const std::string& context,
                 const files::AtomicWriteOptions& options = {}) {
  with_context(context, [&] { files::write_file_atomic_if_changed(path, text, options); });
}

// Scripts a skill ships are run by agents, so they are made executable.
files::AtomicWriteOptions extra_file_options(std::string_view rel) {
  files::AtomicWriteOptions options;
  if (rel.starts_with("scripts/")) {
    using fs::perms;
    options.permissions = perms::owner_all | perms::group_read | perms::group_exec |
                          perms::others_read | perms::others_exec;
  }
  return options;
}

// Deletes the Markdown files under `references` that the skill no longer
// ships. Best effort: anything that fails stays for the next start.
void prune_references(const fs::path& vault, const fs::path& skill_dir, const SkillInstall& skill) {
  const auto refs = skill_dir / "references";
  if (!leads_inside(vault, refs)) return;  // never delete through a link to elsewhere
  std::error_code ec;
  fs::directory_iterator it(refs, ec);
  if (ec) return;
  std::vector<fs::path> stale;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const auto name = it->path().filename().string();
    if (!name.ends_with(".md")) continue;
    const auto rel = "references/" + name;
    bool shipped = std::any_of(skill.extra_files.begin(), skill.extra_files.end(),
                               [&](const SkillFile& f) { return f.path == rel; });
    if (!shipped) stale.push_back(it->path());
  }
  for (const auto& p : stale) fs::remove(p, ec);
  fs::remove(refs, ec);  // only when it has become empty
}

}  // namespace

std::optional<std::string> skill_source(std::string_view text) {
  std::size_t open = 0;
  if (text.starts_with("---\n")) {
    open = 3;
  } else if (text.starts_with("---\r\n")) {
    open = 4;
  } else {
    return std::nullopt;
  }
  auto end = text.find("\n---", open);
  if (end == std::string_view::npos) end = text.find("\r\n---", open);
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view block = text.substr(0, end);
  std::size_t start = 0;
  while (start < block.size()) {
    auto nl = block.find('\n', start);
    if (nl == std::string_view::npos) nl = block.size();
    auto line = block.substr(start, nl - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    start = nl + 1;
    if (!line.starts_with("source:")) continue;
    auto value = trim_chars(line.substr(7), kSpace);
    value = trim_chars(value, "\"");
    value = trim_chars(value, "'");
    value = trim_chars(value, kSpace);
    if (!value.empty()) return std::string(value);
  }
  return std::nullopt;
}

bool is_engine_copy(std::string_view skill_md, std::string_view expected_source) {
  auto source = skill_source(skill_md);
  if (!source) return false;
  if (*source == expected_source) return true;
  return expected_source.ends_with('@') && source->starts_with(expected_source);
}

void install_skill(const fs::path& vault, const SkillInstall& skill,
                   const edition::Edition& edition) {
  if (!is_plain_name(skill.name)) {
    throw Error(
        fmt::format("Refusing the skill name \"{}\": it must be a plain folder name", skill.name));
  }
  const auto dir = vault_child(vault, ".claude/skills/" + skill.name);
  const auto skill_md = dir / "SKILL.md";
  // Every path first, so a bad one refuses the whole skill before anything
  // is written.
  std::vector<fs::path> extra_paths;
  for (const auto& f : skill.extra_files) extra_paths.push_back(vault_child(dir, f.path));
  // A link (the skill folder, or a folder inside it) must not carry a write
  // outside the vault.
  auto refuse_outside = [&](const fs::path& p) {
    if (leads_inside(vault, p)) return;
    throw Error(fmt::format("Refusing the vault path \"{}\": it leads outside the vault",
                            p.lexically_relative(vault).generic_string()));
  };
  refuse_outside(dir);
  for (const auto& p : extra_paths) refuse_outside(p.parent_path());

  std::error_code ec;
  if (fs::exists(fs::symlink_status(skill_md, ec))) {
    auto current = read_text(skill_md);
    if (!current || !is_engine_copy(*current, skill.expected_source)) {
      vault_log()->info(
          "Preserving user-edited {} skill at {} (source line missing or unrecognized)", skill.name,
          skill_md.string());
      return;
    }
  }
  fs::create_directories(dir, ec);
  if (ec) {
    throw Error(fmt::format("Failed to create .claude/skills/{}/", skill.name),
                std::system_error(ec));
  }
  write_fatal(skill_md, with_cli(skill.skill_md, edition),
              fmt::format("Failed to write {} SKILL.md", skill.name));
  for (std::size_t i = 0; i < skill.extra_files.size(); ++i) {
    const auto& path = extra_paths[i];
    fs::create_directories(path.parent_path(), ec);
    if (ec) throw Error(fs::filesystem_error("create_directories", path.parent_path(), ec).what());
    write_fatal(path, with_cli(skill.extra_files[i].text, edition),
                fmt::format("Failed to write {} {}", skill.name, skill.extra_files[i].path),
                extra_file_options(skill.extra_files[i].path));
  }
  prune_references(vault, dir, skill);
  vault_log()->info("Installed/refreshed {} skill at {}", skill.name, skill_md.string());
}

SkillInstall shipped_skill(std::string_view folder, std::string name, std::string expected_source) {
  SkillInstall s{std::move(name), {}, std::move(expected_source), {}};
  bool found = false;
  for (const auto& [rel, text] : embedded_folder(folder)) {
    if (rel == "SKILL.md") {
      s.skill_md = std::string(text);
      found = true;
    } else {
      s.extra_files.push_back({std::string(rel), std::string(text)});
    }
  }
  if (!found) throw Error(fmt::format("This build carries no skill text at {}", folder));
  return s;
}

std::string edition_source_prefix(const edition::Edition& edition) {
  return fmt::format("ombrevale/{}@", edition.id);
}

EditionSkills edition_skills(const edition::Edition& edition) {
  if (edition.id == "tallowin") {
    return {{"growth-sales-craft", "growth-marketing-craft", "growth-studio", "growth-round",
             "growth-research", "growth-find", "growth-orient", "growth-engineer", "growth-draft",
             "growth-crm", "growth-book", "growth-search", "growth-laws", "growth-plan",
             "growth-audience", "after-close"},
            {"map-scan", "map-research", "map-find", "map-orient", "map-engineer", "map-draft",
             "map-crm", "map-book", "map-search", "map-laws", "map-plan", "vys-sales-craft",
             "vys-marketing-craft"},
            {"Notes/tallowin/maps", "Notes/tallowin/who"}};
  }
  return {};
}

void install_common_skills(const fs::path& vault, const edition::Edition& edition) {
  install_skill(vault, shipped_skill("skills/bug-report", "bug-report", "ombrevale/tessaly@0.11.0"),
                edition);
  install_skill(vault,
                shipped_skill("skills/browser-automation", "browser-automation",
                              "ombrevale/browser-automation@"),
                edition);
  install_skill(
      vault, shipped_skill("skills/content-studio", "content-studio", "ombrevale/content-studio@"),
      edition);
}

void install_edition_skills(const fs::path& vault, const edition::Edition& edition) {
  const auto set = edition_skills(edition);
  const auto marker = "source: " + edition_source_prefix(edition);
  for (auto name : set.renamed) {
    const auto dir = vault_child(vault, ".claude/skills/" + std::string(name));
    auto text = read_text(dir / "SKILL.md");
    if (!text || text->find(marker) == std::string::npos) continue;
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (ec)
      vault_log()->warn("could not remove the renamed skill {}: {}", dir.string(), ec.message());
  }
  const auto prefix = edition_source_prefix(edition);
  for (auto name : set.skills) {
    install_skill(vault,
                  shipped_skill(fmt::format("editions/{}/skills/{}", edition.id, name),
                                std::string(name), prefix),
                  edition);
  }
  for (auto folder : set.notes_folders) {
    std::error_code ec;
    fs::create_directories(vault_child(vault, folder), ec);
    if (ec) throw Error(fmt::format("Failed to create {}", folder), std::system_error(ec));
  }
}

}  // namespace tessaly::services::vault_service
