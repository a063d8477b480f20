// The vault scaffold: makes sure the vault holds the folders and starter
// files the engine and agents expect, and repairs what is missing without
// touching what is there. It runs at every engine start, before the
// workers, so a folder or starter file the person deleted comes back at the
// next start; an existing folder or file, whatever it holds, is left alone.
// With the agent switch on, the same run provisions what agents read
// (CLAUDE.md, the agent settings, the skills).
//
// Blocking file-system work on the calling thread; one run at a time per
// engine. Tolerates others creating the same folders meanwhile.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core-lib/src/services/vault_service/neighbours.h"
#include "core/src/edition.h"
#include "core/src/environment.h"
#include "core/src/models/config/preferences.h"

namespace tessaly::services::vault_service {

// What the scaffold needs of the machine and its neighbours.
struct ScaffoldContext {
  const edition::Edition* edition = &edition::current();
  std::string app_name;                       // fills {{APP_NAME}} of a new CLAUDE.md
  std::optional<std::filesystem::path> home;  // none: no home-folder entries in the settings
  std::filesystem::path logs_dir;             // the engine's log folder, which agents may read
  NeighbourServices services;
};

// The context of this engine: its start-up context's app name and home
// folder, its log folder and the services of this build.
ScaffoldContext scaffold_context(const Environment& env,
                                 const edition::Edition& edition = edition::current());

// Lays out and repairs the vault at `root` for the effective features
// (generate_rollups, capture_time_logs, time_reporting, claude_code).
// `notes_is_link` is notes_is_symlink(root) as seen before the call. Throws
// tessaly::Error with the failing step's context ("Failed to create
// Notes/diary", ...) over the I/O error; what was made before stays. The
// caller logs the error and starts the engine all the same.
void ensure_vault_structure(const std::filesystem::path& root,
                            const models::config::AppFeatures& features, bool notes_is_link,
                            const ScaffoldContext& ctx);

// The start-up's call: notes_is_symlink, then ensure_vault_structure; an
// error is logged as the warning "Folder scaffold failed: ..." and the
// engine goes on (the next start repairs again). Returns whether it
// succeeded.
bool run_vault_scaffold(const std::filesystem::path& root,
                        const models::config::AppFeatures& features, const ScaffoldContext& ctx);

// Whether `Notes` under `root` is a symbolic link (the link itself is
// looked at, not its target); false when it is a folder, missing or cannot
// be inspected.
bool notes_is_symlink(const std::filesystem::path& root);

// Lays out a brand-new Notes folder (the fixed set of a fresh install,
// whatever the features) and writes the starter files that are absent.
void create_notes_folder(const std::filesystem::path& notes);

// The fallback for a Notes link whose target is gone: logs a warning and
// runs create_notes_folder on `root`/Notes.
void restore_notes_folder(const std::filesystem::path& root);

}  // namespace tessaly::services::vault_service
