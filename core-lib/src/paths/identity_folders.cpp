#include "core-lib/src/paths/identity_folders.h"

#include <system_error>

#include "core/src/log.h"
#include "core/src/models/config/vault_folders.h"
#include "core/src/text/letter_case.h"
#include "platform/src/system.h"

namespace tessaly::paths {
namespace fs = std::filesystem;
namespace cfg = models::config;
namespace {

auto logger() {
  return log::get("tessaly::paths");
}

bool is_separator(char c) {
  return c == '/' || c == '\\';
}

// The non-empty pieces of `text` between separators, "." left out.
std::vector<std::string> pieces(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || is_separator(text[i])) {
      std::string_view piece = text.substr(start, i - start);
      if (!piece.empty() && piece != ".") out.emplace_back(piece);
      start = i + 1;
    }
  }
  return out;
}

// The components of `path` after `root`, or none when `path` does not begin
// with every component of `root`.
std::optional<std::vector<std::string>> components_after(const fs::path& path,
                                                         const fs::path& root) {
  auto p = path.begin();
  for (const auto& r : root) {
    if (r.empty()) continue;  // the empty element of a trailing "/"
    if (p == path.end() || *p != r) return std::nullopt;
    ++p;
  }
  std::vector<std::string> rest;
  for (; p != path.end(); ++p) {
    if (!p->empty()) rest.push_back(p->string());
  }
  return rest;
}

bool is_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

std::vector<fs::path> processing_dirs(const cfg::AppConfig& config, const fs::path& root,
                                      std::string_view kind, std::string_view what) {
  auto folder = current_identity_folder(config);
  if (!folder) {
    logger()->warn("No current identity set, cannot determine {} directories for processing", what);
    return {};
  }
  return kind_dirs_for_processing(root, *folder, local_device_name(), kind);
}

}  // namespace

std::optional<std::string> get_current_identity_folder(const cfg::AppConfig& config,
                                                       std::string_view device_name,
                                                       char separator) {
  const cfg::Identity* identity = cfg::active_identity(config);
  if (identity == nullptr) {
    logger()->error(
        "get_current_identity_folder: no active identity configured \u2014 run migration first");
    return std::nullopt;
  }
  // The id becomes the first folder name under the registry folder.
  if (!cfg::is_safe_path_component(identity->id)) {
    logger()->error("get_current_identity_folder: identity id '{}' cannot name a folder",
                    identity->id);
    return std::nullopt;
  }
  for (const auto& source : config.cloud_sources) {
    if (source.identity_id != identity->id || source.provider != "icloud") continue;
    if (auto dir = cfg::cloud_source_dir(config, source)) {
      std::string text = dir->generic_string();
      if (separator != '/') {
        for (char& c : text) {
          if (c == '/') c = separator;
        }
      }
      return text;
    }
  }
  std::string text = identity->id;
  text += separator;
  text += "local";
  text += separator;
  text += device_name;
  logger()->debug("get_current_identity_folder: identity '{}' has no iCloud source \u2014 using {}",
                  identity->id, text);
  return text;
}

std::optional<std::string> current_identity_folder(const cfg::AppConfig& config) {
  return get_current_identity_folder(config, local_device_name(), '/');
}

bool is_in_identity_folder(const fs::path& path, const fs::path& root,
                           const std::optional<std::string>& identity_folder) {
  if (!identity_folder) return true;
  auto rest = components_after(path, root);
  if (!rest) return true;
  const std::vector<std::string> want = pieces(*identity_folder);
  if (rest->size() < want.size()) return false;
  for (std::size_t i = 0; i < want.size(); ++i) {
    if ((*rest)[i] != want[i]) return false;
  }
  return true;
}

bool is_in_current_identity_folder(const cfg::AppConfig& config, const fs::path& path,
                                   const fs::path& root) {
  return is_in_identity_folder(path, root, current_identity_folder(config));
}

std::vector<fs::path> kind_dirs_for_processing(const fs::path& root,
                                               std::string_view identity_folder,
                                               std::string_view device_name,
                                               std::string_view kind) {
  std::vector<fs::path> out;
  fs::path first = root;
  for (const auto& piece : pieces(identity_folder)) first /= piece;
  first /= std::string(kind);
  if (is_dir(first)) out.push_back(first);
  if (kind == "media") return out;

  const std::vector<std::string> parts = pieces(identity_folder);
  if (parts.empty()) return out;
  fs::path own = root / parts.front() / "local" / std::string(device_name) / std::string(kind);
  if (is_dir(own) && (out.empty() || own.lexically_normal() != first.lexically_normal())) {
    out.push_back(own);
  }
  return out;
}

std::vector<fs::path> media_dirs_for_processing(const cfg::AppConfig& config,
                                                const fs::path& root) {
  return processing_dirs(config, root, "media", "media");
}

std::vector<fs::path> photo_dirs_for_processing(const cfg::AppConfig& config,
                                                const fs::path& root) {
  return processing_dirs(config, root, "photos", "photo");
}

std::vector<fs::path> voice_dirs_for_processing(const cfg::AppConfig& config,
                                                const fs::path& root) {
  return processing_dirs(config, root, "voice", "voice");
}

bool path_has_component(std::string_view path, std::string_view name) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || is_separator(path[i])) {
      std::string_view piece = path.substr(start, i - start);
      if (!piece.empty() && piece == name) return true;
      start = i + 1;
    }
  }
  return false;
}

std::string_view item_type_from_path(std::string_view path,
                                     std::optional<std::string_view> media_type) {
  if (path_has_component(path, "voice")) return "voice_memo";
  if (path_has_component(path, "media")) {
    if (media_type == "video") return "video";
    if (media_type == "audio") return "voice_memo";
    return "photo";
  }
  return media_type == "video" ? "video" : "photo";
}

std::string device_name_slug(std::string_view host) {
  constexpr std::string_view kLocal = ".local";
  if (host.size() >= kLocal.size() && host.substr(host.size() - kLocal.size()) == kLocal) {
    host.remove_suffix(kLocal.size());
  }
  std::string slug;
  bool pending_dash = false;
  for (char c : host) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) {
      pending_dash = true;
      continue;
    }
    if (pending_dash && !slug.empty()) slug += '-';
    pending_dash = false;
    slug += text::ascii_lower(c);
  }
  return slug.empty() ? "unknown-mac" : slug;
}

const std::string& local_device_name() {
  static const std::string name = [] {
    try {
      return device_name_slug(platform::host_name());
    } catch (const std::exception&) {
      return std::string("unknown-mac");
    }
  }();
  return name;
}

}  // namespace tessaly::paths
