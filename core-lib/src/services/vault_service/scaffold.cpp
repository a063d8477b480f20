#include "core-lib/src/services/vault_service/scaffold.h"

#include <fmt/format.h>

#include <system_error>

#include "core-lib/src/paths/folders.h"
#include "core-lib/src/services/vault_service/agent_settings.h"
#include "core-lib/src/services/vault_service/file_io.h"
#include "core-lib/src/services/vault_service/instruction_file.h"
#include "core-lib/src/services/vault_service/skills.h"
#include "core-lib/src/services/vault_service/texts.h"
#include "core-lib/src/services/vault_service/vault_paths.h"
#include "core/src/error.h"
#include "core/src/files/atomic_write.h"

namespace tessaly::services::vault_service {
namespace {

namespace fs = std::filesystem;

void make_folder(const fs::path& folder, const std::string& context) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw Error(context, std::system_error(ec));
  // create_directories reports success when the path exists as a file.
  if (!fs::is_directory(folder, ec)) {
    throw Error(context, std::system_error(std::make_error_code(std::errc::not_a_directory)));
  }
}

// Folders of `list` below `notes`, each failing with "Failed to create
// Notes/<folder>".
void make_notes_folders(const fs::path& notes, std::initializer_list<std::string_view> list) {
  for (auto rel : list)
    make_folder(vault_child(notes, rel), fmt::format("Failed to create Notes/{}", rel));
}

// Writes a starter file only when nothing of that name is there: an
// existing file, whatever it holds, is the person's.
void write_starter(const fs::path& notes, std::string_view rel, std::string_view text_name,
                   std::string_view name_in_messages) {
  const auto path = vault_child(notes, rel);
  std::error_code ec;
  if (fs::exists(fs::symlink_status(path, ec))) return;
  const auto text = embedded_text(text_name);
  if (!text) throw Error(fmt::format("This build carries no starter text {}", text_name));
  with_context(fmt::format("Failed to create {}", name_in_messages),
               [&] { files::write_file_atomic(path, *text); });
  vault_log()->info("Created {}", name_in_messages);
}

void write_inbox(const fs::path& notes) {
  write_starter(notes, "todos/inbox.md", "starters/inbox.md", "todos/inbox.md");
}

void write_orientation_board(const fs::path& notes) {
  write_starter(notes, "orientation-board.md", "starters/orientation-board.md",
                "orientation-board.md");
}

// Runs a neighbour's step whose failure must not stop the scaffold; the
// error is logged at `level` with `prefix`.
void run_logged(const std::function<void(const fs::path&)>& step, const fs::path& root,
                spdlog::level::level_enum level, std::string_view prefix) {
  try {
    if (!step) throw Error("not available");
    step(root);
  } catch (const std::exception& e) {
    vault_log()->log(level, "{}{}", prefix, describe(e));
  }
}

void provision_agent_files(const fs::path& root, const ScaffoldContext& ctx) {
  const auto& edition = *ctx.edition;
  install_brand_skill(root, edition);
  const bool someone_elses =
      ctx.services.is_someone_elses_vault && ctx.services.is_someone_elses_vault(root);
  update_claude_md(root, ctx.app_name, someone_elses, edition);

  remove_engine_mcp_entry(root, edition);
  AgentSettingsContext settings{&edition, ctx.home, ctx.logs_dir};
  merge_agent_settings(root, settings);
  run_logged(ctx.services.install_home_guard, root, spdlog::level::err, "home guard: ");
  install_common_skills(root, edition);
  run_logged(ctx.services.install_design_skills, root, spdlog::level::warn, "design skills: ");
  install_edition_skills(root, edition);
}

}  // namespace

ScaffoldContext scaffold_context(const Environment& env, const edition::Edition& edition) {
  return {&edition, env.app_name, env.home, paths::logs_dir(env),
          default_neighbour_services(edition)};
}

bool run_vault_scaffold(const fs::path& root, const models::config::AppFeatures& features,
                        const ScaffoldContext& ctx) {
  try {
    ensure_vault_structure(root, features, notes_is_symlink(root), ctx);
    return true;
  } catch (const std::exception& e) {
    vault_log()->warn("Folder scaffold failed: {}", describe(e));
    return false;
  }
}

bool notes_is_symlink(const fs::path& root) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(root / "Notes", ec));
}

void create_notes_folder(const fs::path& notes) {
  make_notes_folders(
      notes, {"life/days", "life/weeks", "life/months", "life/years", "life/time-tracking-rollups",
              "time-logs", "todos", "diary", ".obsidian"});
  write_inbox(notes);
  write_orientation_board(notes);
  vault_log()->info("Created Notes folder at {}", notes.string());
}

void restore_notes_folder(const fs::path& root) {
  vault_log()->warn(
      "Mobile sync symlinks not supported on this platform, creating regular Notes folder");
  create_notes_folder(root / "Notes");
}

void ensure_vault_structure(const fs::path& root, const models::config::AppFeatures& f,
                            bool notes_is_link, const ScaffoldContext& ctx) {
  make_folder(root / "Registry", "Failed to create Registry directory");
  make_folder(root / "Media", "Failed to create Media directory");

  if (f.generate_rollups || f.capture_time_logs || f.time_reporting || f.claude_code) {
    const auto notes = root / "Notes";
    std::error_code ec;
    if (notes_is_link && !fs::exists(notes, ec)) {
      // The link's target is gone. The link itself stays: it may point at
      // a drive that is only away for now, and it is the person's.
      restore_notes_folder(root);
    } else {
      make_folder(notes, "Failed to create Notes directory");
    }
    make_folder(notes / ".obsidian", "Failed to create Notes/.obsidian");
    make_notes_folders(notes, {"life/people", "life/places"});
    if (f.generate_rollups) {
      make_notes_folders(notes, {"life/days", "life/weeks", "life/months", "life/years"});
      write_orientation_board(notes);
    }
    if (f.time_reporting) make_notes_folders(notes, {"life/time-tracking-rollups"});
    if (f.capture_time_logs) make_notes_folders(notes, {"parsed-time-logs", "time-logs"});
    if (f.claude_code) {
      make_notes_folders(notes, {"diary", "todos"});
      write_inbox(notes);
      provision_agent_files(root, ctx);
    }
  }
  vault_log()->info(
      "Feature folders ensured at {} (rollups={}, time_logs={}, time_reporting={}, claude_code={})",
      root.string(), f.generate_rollups, f.capture_time_logs, f.time_reporting, f.claude_code);
}

}  // namespace tessaly::services::vault_service
