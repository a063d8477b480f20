// The fresh-install bootstrap: the first start of the engine on a machine
// where nothing was set up gets a vault folder in the home folder named
// after the edition, a personal identity and its iCloud source, once.
//
// Blocking file-system work on the calling thread. Printed lines go to the
// stream the caller passes (standard error in the engine).
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string_view>
#include <vector>

#include "core-lib/src/services/config_service/config_service.h"
#include "core-lib/src/services/vault_service/scaffold.h"
#include "core/src/clock.h"
#include "core/src/models/config/app_config.h"

namespace tessaly::startup {

// Whether `sources` holds an "icloud" source of exactly `identity_id`.
bool find_icloud_source(const std::vector<models::config::CloudSource>& sources,
                        std::string_view identity_id);

// Where a fresh vault goes, given the preferred folder.
struct FolderChoice {
  enum class Kind {
    Free,     // the preferred folder is missing or empty: use it
    Ours,     // it already holds one of our vaults: use it as it is
    Sibling,  // it holds something else: leave it alone, use `chosen`
  };
  Kind kind = Kind::Free;
  std::filesystem::path preferred;
  std::filesystem::path chosen;  // the folder to use (the preferred one unless Sibling)
};

// Accepts `preferred` when it does not exist, is empty, or holds an entry
// named "Notes", "Registry" or any edition's dot-folder; otherwise offers
// the first missing sibling "<name> 2" ... "<name> 99" (the one with 99
// when all exist). Never fails.
FolderChoice choose_bootstrap_folder(const std::filesystem::path& preferred);

// Gives the vault folder `root` its top-level layout: the folder itself,
// Registry, Media, the Notes structure, the brand skill and a CLAUDE.md
// (an existing one is never touched). Throws tessaly::Error ("Failed to
// create data directory!", "Failed to create Registry directory", ...)
// at the first failing step; what was made before stays.
void scaffold_data_folder(const std::filesystem::path& root,
                          const services::vault_service::ScaffoldContext& ctx);

// Runs the bootstrap on `config` (the daemon command's snapshot) when no
// vault and no active identity are configured and it has not run before;
// otherwise does nothing. Saves the changed configuration through `store`;
// the home folder and user name come from the store's start-up context.
// Throws tessaly::Error "Could not resolve home directory" (nothing
// changed) or "Failed to persist fresh-install bootstrap" (the file keeps
// its old content). A failing scaffold is only printed as a warning.
void bootstrap_fresh_install(models::config::AppConfig& config,
                             services::config_service::ConfigStore& store, std::ostream& out,
                             const Clock& clock = tessaly::clock());

}  // namespace tessaly::startup
