#include "core/src/models/config/vault_folders.h"

#include <algorithm>

namespace tessaly::models::config {

namespace fs = std::filesystem;

namespace {

bool older_layout(const AppConfig& c) {
  return c.tessaly_path.empty() && !c.vault_path.empty();
}

bool present(const std::optional<std::string>& s) {
  return s && !s->empty();
}

bool is_demo(const Identity& i) {
  return i.demo_dataset_root.has_value();
}

}  // namespace

fs::path notes_path(const AppConfig& c) {
  if (present(c.notes_path_override)) return fs::path(*c.notes_path_override);
  if (older_layout(c)) return fs::path(c.vault_path);
  return fs::path(c.tessaly_path) / "Notes";
}

fs::path registry_path(const AppConfig& c) {
  if (present(c.registry_path_override)) return fs::path(*c.registry_path_override);
  if (older_layout(c)) return fs::path(c.vault_path) / "life-assets";
  return fs::path(c.tessaly_path) / "Registry";
}

bool is_migration_completed(const AppConfig& c, std::string_view id) {
  return std::find(c.completed_migrations.begin(), c.completed_migrations.end(), id) !=
         c.completed_migrations.end();
}

bool needs_v3_migration(const AppConfig& c) {
  return older_layout(c) && !is_migration_completed(c, "v3_tessaly_folder");
}

bool needs_v4_migration(const AppConfig& c) {
  return !c.known_accounts.empty() && c.identities.empty() &&
         !is_migration_completed(c, "v4_identity_source_model");
}

const Identity* active_identity(const AppConfig& c) {
  if (!c.active_identity_id) return nullptr;
  for (const auto& i : c.identities) {
    if (i.id == *c.active_identity_id) return &i;
  }
  return nullptr;
}

const Identity* default_identity(const AppConfig& c) {
  if (c.identities.empty()) return nullptr;
  const Identity* candidate = &c.identities.front();
  for (const auto& i : c.identities) {
    if (i.is_default) {
      candidate = &i;
      break;
    }
  }
  if (!is_demo(*candidate)) return candidate;
  for (const auto& i : c.identities) {
    if (!is_demo(i)) return &i;
  }
  return nullptr;
}

std::string effective_dreamer_permission_mode(const AppConfig& c) {
  if (c.dreamer_permission_mode) {
    const std::string& m = *c.dreamer_permission_mode;
    // Unicode white space in UTF-8: ASCII blanks, U+0085, U+00A0 and the U+2000 block.
    bool blank = true;
    for (std::size_t i = 0; i < m.size() && blank;) {
      unsigned char ch = static_cast<unsigned char>(m[i]);
      if (ch == ' ' || (ch >= '\t' && ch <= '\r')) {
        ++i;
      } else if (ch == 0xC2 && i + 1 < m.size() &&
                 (static_cast<unsigned char>(m[i + 1]) == 0x85 ||
                  static_cast<unsigned char>(m[i + 1]) == 0xA0)) {
        i += 2;
      } else if (ch == 0xE1 && m.compare(i, 3, "\xE1\x9A\x80") == 0) {
        i += 3;
      } else if (ch == 0xE2 && i + 2 < m.size()) {
        unsigned char b1 = static_cast<unsigned char>(m[i + 1]);
        unsigned char b2 = static_cast<unsigned char>(m[i + 2]);
        bool space = (b1 == 0x80 && (b2 <= 0x8A || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)) ||
                     (b1 == 0x81 && b2 == 0x9F);
        if (!space) blank = false;
        i += 3;
      } else if (ch == 0xE3 && m.compare(i, 3, "\xE3\x80\x80") == 0) {
        i += 3;
      } else {
        blank = false;
      }
    }
    if (!blank) return m;
  }
  return "auto";
}

bool is_safe_path_component(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char ch : name) {
    if (ch == '/' || ch == '\\' || ch == '\0') return false;
  }
  // "C:" would name a drive on the platforms that have them.
  if (name.size() >= 2 && name[1] == ':') return false;
  return true;
}

std::optional<fs::path> cloud_source_dir(const AppConfig&, const CloudSource& s) {
  if (!is_safe_path_component(s.identity_id) || !is_safe_path_component(s.provider)) {
    return std::nullopt;
  }
  return fs::path(s.identity_id) / "cloud" / s.provider;
}

std::optional<fs::path> device_partition_dir(const AppConfig&, const DeviceSource& d,
                                             const Partition& p) {
  if (!is_safe_path_component(d.identity_id) || !is_safe_path_component(d.device_name) ||
      !is_safe_path_component(p.name)) {
    return std::nullopt;
  }
  return fs::path(d.identity_id) / "devices" / d.device_name / p.name;
}

}  // namespace tessaly::models::config
