#include "cli_fixture.h"

namespace tessaly::cli::testing {

namespace ri = services::registry_index;

CliFixture::CliFixture()
    : subscriber([this] {
        home.env.config_dir = home / "Vault/.tallowin";
        home.env.config_dir_set = true;
        services = default_startup_services(home.env);
        services.subscribe_folder_changes = nullptr;
        services.folder_changes_live = [] { return false; };
        refresh_context();
        return ctx.state->subscribe();
      }()) {}

void CliFixture::refresh_context() {
  if (!ctx.state) ctx.state = std::make_shared<daemon::DaemonState>();
  ctx.rt = &rt;
  if (!ctx.console) ctx.console = std::make_shared<Console>(out);
  if (!ctx.store) ctx.store = std::make_shared<services::config_service::ConfigStore>(home.env);
  ctx.services = std::make_shared<const StartupServices>(services);
}

void CliFixture::write_config(const std::string& members) {
  std::string json = R"({"onboarding_complete": false, "onboarding_step": 0, "selected_assets": [],
  "photos_permission_granted": false, "full_disk_access_granted": false)";
  if (!members.empty()) json += ", " + members;
  tessaly::testing::write_file(config_file(), json + "}");
  ctx.store->invalidate();
}

void CliFixture::onboarded_config() {
  write_config(
      R"("tessaly_path": ")" + vault().string() +
      R"(", "identities": [{"id": "me", "display_name": "Me", "created_at": "2024-01-01T00:00:00Z", "is_default": true}],
  "active_identity_id": "me", "completed_migrations": ["fresh_install_bootstrap"])");
}

void CliFixture::photo(const std::string& id) {
  tessaly::testing::write_file(registry() / ("me/photos/" + id + ".md"),
                               "---\nstatus: done\ncaption: a boat\n---\n");
}

std::shared_ptr<ri::RegistryIndex> CliFixture::install_index() {
  auto config = ctx.store->load();
  auto index = ri::open_registry_index(registry(), home.env, config);
  ctx.state->registry().install(index);
  return index;
}

std::vector<std::string> CliFixture::lines() const {
  std::vector<std::string> v;
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);) v.push_back(line);
  return v;
}

std::vector<Event> CliFixture::events() {
  std::vector<Event> v;
  for (auto r = subscriber.try_recv(); r.kind == runtime::Received::Kind::event;
       r = subscriber.try_recv()) {
    v.push_back({r.event->name(), r.event->payload()});
  }
  return v;
}

std::vector<std::string> CliFixture::event_names() {
  std::vector<std::string> v;
  for (const auto& e : events()) v.push_back(e.name);
  return v;
}

}  // namespace tessaly::cli::testing
