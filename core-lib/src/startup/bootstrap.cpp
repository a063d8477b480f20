#include "core-lib/src/startup/bootstrap.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <system_error>

#include "core-lib/src/services/vault_service/instruction_file.h"
#include "core-lib/src/startup/declined_vault_folder.h"
#include "core-lib/src/startup/startup_log.h"
#include "core/src/edition.h"
#include "core/src/error.h"
#include "core/src/files/atomic_write.h"
#include "core/src/serial/rfc3339.h"

namespace tessaly::startup {
namespace {

namespace fs = std::filesystem;
using models::config::AppConfig;
using models::config::CloudSource;
using models::config::Identity;

constexpr std::string_view kBootstrapMarker = "fresh_install_bootstrap";

// Whether an entry of this name inside a folder makes it one of our vaults.
bool is_vault_marker(const fs::path& name) {
  if (name == "Notes" || name == "Registry") return true;
  const auto text = name.native();
  return std::any_of(edition::all().begin(), edition::all().end(),
                     [&](const edition::Edition& e) { return text == e.dot_folder; });
}

// Whether the path's own metadata can be read (a dangling link counts).
bool has_metadata(const fs::path& p) {
  std::error_code ec;
  const auto st = fs::symlink_status(p, ec);
  return !ec && st.type() != fs::file_type::not_found;
}

fs::path numbered_sibling(const fs::path& preferred) {
  const fs::path base = preferred.has_filename() ? preferred.filename() : fs::path("Vault");
  const fs::path parent = preferred.has_parent_path() ? preferred.parent_path() : fs::path("/");
  fs::path candidate;
  for (int n = 2; n <= 99; ++n) {
    candidate = parent / fmt::format("{} {}", base.native(), n);
    if (!has_metadata(candidate)) return candidate;
  }
  return candidate;
}

void make_folder(const fs::path& folder, const char* context) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!ec && !fs::is_directory(folder, ec)) ec = std::make_error_code(std::errc::not_a_directory);
  if (ec) throw Error(context, std::system_error(ec));
}

// "ana" -> "Ana (Personal)"; only an ASCII lower-case first letter changes.
std::string personal_display_name(std::string name) {
  if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 32);
  return name + " (Personal)";
}

}  // namespace

bool find_icloud_source(const std::vector<CloudSource>& sources, std::string_view identity_id) {
  return std::any_of(sources.begin(), sources.end(), [&](const CloudSource& s) {
    return s.identity_id == identity_id && s.provider == "icloud";
  });
}

FolderChoice choose_bootstrap_folder(const fs::path& preferred) {
  if (!has_metadata(preferred)) return {FolderChoice::Kind::Free, preferred, preferred};
  std::error_code ec;
  fs::directory_iterator it(preferred, ec);
  if (!ec) {
    bool empty = true;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      empty = false;
      if (is_vault_marker(it->path().filename())) {
        return {FolderChoice::Kind::Ours, preferred, preferred};
      }
    }
    if (empty && !ec) return {FolderChoice::Kind::Free, preferred, preferred};
  }
  return {FolderChoice::Kind::Sibling, preferred, numbered_sibling(preferred)};
}

void scaffold_data_folder(const fs::path& root,
                          const services::vault_service::ScaffoldContext& ctx) {
  namespace vs = services::vault_service;
  make_folder(root, "Failed to create data directory!");
  make_folder(root / "Registry", "Failed to create Registry directory");
  make_folder(root / "Media", "Failed to create Media directory");
  vs::create_notes_folder(root / "Notes");
  vs::install_brand_skill(root, *ctx.edition);

  const auto claude_md = root / "CLAUDE.md";
  std::error_code ec;
  if (fs::exists(fs::symlink_status(claude_md, ec))) {
    startup_log()->info("Preserving existing CLAUDE.md at {}", claude_md.string());
  } else {
    with_context("Failed to create CLAUDE.md", [&] {
      files::write_file_atomic(claude_md, vs::render_claude_md(ctx.app_name, *ctx.edition));
    });
    startup_log()->info("Created new CLAUDE.md at root");
  }
  startup_log()->info("Data folder created at {} (mobile_sync={}, brand={})", root.string(), false,
                      ctx.edition->id);
}

void bootstrap_fresh_install(AppConfig& config, services::config_service::ConfigStore& store,
                             std::ostream& out, const Clock& clock) {
  if (!config.tessaly_path.empty() || !config.vault_path.empty()) return;
  if (services::config_service::active_identity_id(store)) return;
  const auto& done = config.completed_migrations;
  if (std::find(done.begin(), done.end(), kBootstrapMarker) != done.end()) return;

  const Environment& env = store.environment();
  if (!env.home) throw Error("Could not resolve home directory");
  const auto& ed = edition::current();
  const fs::path candidate = *env.home / std::string(ed.display_name);

  const FolderChoice choice = choose_bootstrap_folder(candidate);
  if (choice.kind == FolderChoice::Kind::Sibling) {
    out << fmt::format(
        "  NOTE:     {} already exists and is not one of our vaults — leaving it untouched and "
        "using {} instead\n",
        candidate.string(), choice.chosen.string());
    set_declined_vault_folder(candidate.string());
  }
  const fs::path& folder = choice.chosen;

  const std::string user = env.user_name.value_or("user");
  const std::string identity_id = fmt::format("{}-personal", user);
  const std::string display_name = personal_display_name(user);

  out << "Fresh install detected — bootstrapping defaults:\n";
  out << fmt::format("  folder:   {}\n", folder.string());
  out << fmt::format("  identity: {} ({})\n", identity_id, display_name);

  // The snapshot changes only once the file holds the change.
  AppConfig changed = config;
  const std::string now = serial::format_rfc3339_utc(clock.now());
  changed.tessaly_path = folder.string();
  changed.identities.push_back(Identity{identity_id, display_name, now, true, std::nullopt});
  changed.active_identity_id = identity_id;
  if (!find_icloud_source(changed.cloud_sources, identity_id)) {
    changed.cloud_sources.push_back(CloudSource{fmt::format("{}-icloud", identity_id),
                                                identity_id,
                                                "icloud",
                                                "iCloud",
                                                std::nullopt,
                                                {},
                                                {"photos", "voice"},
                                                now,
                                                now});
  }
  changed.selected_assets.clear();
  changed.completed_migrations.emplace_back(kBootstrapMarker);
  with_context("Failed to persist fresh-install bootstrap", [&] { store.save(changed); });
  config = std::move(changed);

  try {
    scaffold_data_folder(folder, services::vault_service::scaffold_context(env));
  } catch (const std::exception& e) {
    out << fmt::format("Warning: failed to scaffold data folder: {}\n", describe(e));
  }
  out << "Bootstrap complete.\n\n";
  out.flush();
}

}  // namespace tessaly::startup
