#include "core-lib/src/paths/path_guard.h"

#include <algorithm>
#include <deque>
#include <system_error>
#include <type_traits>
#include <variant>

#include "core-lib/src/paths/folders.h"
#include "core-lib/src/paths/vault_cache.h"
#include "core/src/models/config/vault_folders.h"
#include "core/src/quote.h"
#include "core/src/text/letter_case.h"

namespace tessaly::paths {
namespace fs = std::filesystem;
namespace cfg = models::config;
namespace {

constexpr const char* kWindowsPrivate[] = {"Documents", "Desktop", "Downloads", "OneDrive",
                                           "Pictures"};

// The person's own files and the stores of their keys, mail and browsers.
constexpr const char* kPosixPrivate[] = {"Documents",
                                         "Desktop",
                                         "Downloads",
                                         "Pictures",
                                         ".ssh",
                                         ".gnupg",
                                         ".password-store",
                                         ".local/share/keyrings",
                                         ".mozilla",
                                         ".thunderbird",
                                         ".config/google-chrome",
                                         ".config/chromium"};

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// How many links one path may pass through, as the kernel allows.
constexpr int kMaxLinks = 40;

// Where an absolute path leads on this file system, walked one component at
// a time as the kernel walks it: a link is replaced by its target before
// the next component is looked at, and ".." steps out of the folder reached
// so far, the link's target and not the link. Components that do not exist
// are taken as written, but a ".." after them may lead back to folders that
// do, whose links count again. None when the walk meets a link loop (the
// system cannot open such a path either) or a link it cannot read.
// Works on the bytes: names need not be UTF-8.
std::optional<std::string> walk_links(std::string_view text) {
  std::deque<std::string> pending;
  auto push_front_components = [&](std::string_view t) {
    std::vector<std::string> names;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= t.size(); ++i) {
      if (i != t.size() && t[i] != '/') continue;
      if (i > start) names.emplace_back(t.substr(start, i - start));
      start = i + 1;
    }
    pending.insert(pending.begin(), names.begin(), names.end());
  };
  push_front_components(text);
  fs::path current = "/";
  int links = 0;
  while (!pending.empty()) {
    std::string name = std::move(pending.front());
    pending.pop_front();
    if (name == ".") continue;
    if (name == "..") {
      current = current.parent_path();
      continue;
    }
    fs::path next = current / name;
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(next, ec))) {
      current = std::move(next);
      continue;
    }
    if (++links > kMaxLinks) return std::nullopt;
    fs::path target = fs::read_symlink(next, ec);
    if (ec) return std::nullopt;
    if (target.is_absolute()) current = "/";
    push_front_components(target.native());
  }
  return current.native();
}

// Where an absolute path really leads (see walk_links); in the Windows style
// the text's canonical form, since there is no disk to ask. Falls back to
// the canonical form when the walk cannot finish. None when `text` is not
// absolute.
std::optional<std::string> resolved_form(std::string_view text, bool windows) {
  auto lexical = normalize_guard_path(text, windows);
  if (!lexical || windows) return lexical;
  auto real = walk_links(text);
  return real ? real : lexical;
}

bool within_any(std::string_view path, const std::vector<std::string>& roots) {
  for (const auto& root : roots) {
    if (path_is_within(path, root)) return true;
  }
  return false;
}

bool contains_any(std::string_view path, const std::vector<std::string>& folders) {
  for (const auto& folder : folders) {
    if (path_is_within(folder, path)) return true;
  }
  return false;
}

void add_root_text(std::vector<std::string>& roots, std::string_view text) {
  bool blank = true;
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') blank = false;
  }
  if (!blank) roots.emplace_back(text);
}

void add_root_path(std::vector<std::string>& roots, const fs::path& p) {
  add_root_text(roots, p.native());
}

void add_configured_roots(std::vector<std::string>& roots, const cfg::AppConfig& c) {
  add_root_text(roots, c.tessaly_path);
  add_root_text(roots, c.vault_path);
  for (const auto* o : {&c.notes_path_override, &c.registry_path_override, &c.media_path_override})
    if (*o) add_root_text(roots, **o);
  add_root_text(roots, c.journal_path);
  if (!c.tessaly_path.empty() || !c.vault_path.empty()) {
    add_root_path(roots, cfg::notes_path(c));
    add_root_path(roots, cfg::registry_path(c));
  }
  if (c.media_folders) {
    for (const auto& f : *c.media_folders) add_root_text(roots, f);
  }
  for (const auto& i : c.identities) {
    if (i.demo_dataset_root) add_root_text(roots, *i.demo_dataset_root);
  }
  for (const auto& d : c.device_sources) {
    for (const auto& p : d.partitions) {
      if (p.mount_point) add_root_text(roots, *p.mount_point);
    }
  }
  for (const auto& b : c.breadcrumb_sources) {
    std::visit(
        [&](const auto& s) {
          using T = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<T, cfg::GitRepo> || std::is_same_v<T, cfg::GitLogFile> ||
                        std::is_same_v<T, cfg::AppleHealthExport> ||
                        std::is_same_v<T, cfg::ChatExportFile> ||
                        std::is_same_v<T, cfg::Transactions>) {
            add_root_text(roots, s.path);
          } else if constexpr (std::is_same_v<T, cfg::WhatsApp>) {
            if (s.store_path) add_root_text(roots, *s.store_path);
          } else if constexpr (std::is_same_v<T, cfg::BrowserHistory>) {
            if (s.profile_path) add_root_text(roots, *s.profile_path);
          }
        },
        b.source_type);
  }
}

}  // namespace

std::optional<std::string> normalize_guard_path(std::string_view text, bool windows) {
  std::string prefix;
  std::string rest;
  if (windows) {
    std::string t(text);
    for (char& c : t) {
      if (c == '\\') c = '/';
    }
    if (t.size() >= 2 && is_ascii_letter(t[0]) && t[1] == ':') {
      prefix = t.substr(0, 2);
      rest = t.substr(2);
    } else if (t.rfind("//", 0) == 0) {
      prefix = "/";
      rest = t.substr(1);
    } else {
      return std::nullopt;
    }
  } else {
    if (text.empty() || text.front() != '/') return std::nullopt;
    rest = std::string(text);
  }
  if (!rest.empty() && rest.front() != '/') return std::nullopt;  // "C:notes"

  std::vector<std::string_view> kept;
  std::string_view r(rest);
  std::size_t start = 0;
  for (std::size_t i = 0; i <= r.size(); ++i) {
    if (i != r.size() && r[i] != '/') continue;
    std::string_view piece = r.substr(start, i - start);
    start = i + 1;
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(piece);
  }
  std::string out = prefix + "/";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '/';
    out += kept[i];
  }
  if (windows) out = text::unicode_lower(out);
  return out;
}

bool path_is_within(std::string_view path, std::string_view root) {
  while (!root.empty() && root.back() == '/') root.remove_suffix(1);
  if (root.empty() || path == root) return true;
  return path.size() > root.size() && path.substr(0, root.size()) == root &&
         path[root.size()] == '/';
}

std::vector<std::string> protected_folders(const GuardContext& ctx) {
  std::vector<std::string> out;
  if (!ctx.home) return out;
  auto add = [&](std::string_view name) {
    if (auto p = normalize_guard_path(*ctx.home + "/" + std::string(name), ctx.windows)) {
      out.push_back(std::move(*p));
    }
  };
  if (ctx.windows) {
    for (const char* name : kWindowsPrivate) add(name);
  } else {
    for (const char* name : kPosixPrivate) add(name);
  }
  return out;
}

GuardContext guard_context(const Environment& env, const cfg::AppConfig& config,
                           const std::optional<fs::path>& config_folder) {
  GuardContext ctx;
  ctx.windows = false;
  if (env.home && !env.home->empty()) ctx.home = env.home->native();
  ctx.strict = env.unattended_session;
  add_configured_roots(ctx.roots, config);
  add_root_path(ctx.roots, logs_dir(env));
  add_root_path(ctx.roots, cache_dir(env));
  add_root_path(ctx.roots, vault_cache_dir(env, config));
  add_root_path(ctx.roots, agent_cwd_dir(env, config));
  add_root_path(ctx.roots, env.temp_dir);
  if (config_folder) add_root_path(ctx.roots, *config_folder);
  return ctx;
}

std::optional<std::string> refuse_protected_path(const fs::path& path, const GuardContext& ctx) {
  // Judged on the path's own bytes; the lossy text only quotes it back.
  const std::string text = lossy_text(path);
  const auto target = resolved_form(path.native(), ctx.windows);
  if (!target) {
    return "Refused: `" + text + "` is not an absolute path. Give the full path, inside the vault.";
  }

  // Both the private folders as named and where they lead, since either
  // may be a link.
  std::vector<std::string> private_folders = protected_folders(ctx);
  for (std::size_t i = 0, n = private_folders.size(); i < n; ++i) {
    auto real = resolved_form(private_folders[i], ctx.windows);
    if (real && *real != private_folders[i]) private_folders.push_back(std::move(*real));
  }

  // A root the person set up counts even when it is or lies in a private
  // folder: naming it as a source is how a private folder is opened. A root
  // that holds private folders (a media folder set to the home folder)
  // counts for the rest of what it holds, never for those folders: ~/.ssh
  // stays closed. The root of the file system never counts.
  std::vector<std::string> roots;
  for (const auto& root : ctx.roots) {
    auto r = resolved_form(root, ctx.windows);
    if (r && *r != "/") roots.push_back(std::move(*r));
  }
  auto opened_by = [&](const std::string& root) {
    if (!path_is_within(*target, root)) return false;
    for (const auto& folder : private_folders) {
      if (folder != root && path_is_within(folder, root) && path_is_within(*target, folder)) {
        return false;
      }
    }
    return true;
  };
  if (std::any_of(roots.begin(), roots.end(), opened_by)) return std::nullopt;

  if (ctx.strict) {
    return "Refused: `" + text +
           "` is outside the vault, and this session runs with nobody watching, so it may only "
           "look at the vault, the app's own log and support folders, and the sources the person "
           "set up. Touching other folders can make the computer ask the person for permission "
           "over something they did not start. Carry on without it, and say in your report what "
           "you could not check.";
  }

  const std::string private_message =
      "Refused: `" + text +
      "` is one of the person's private folders (Documents, Desktop, Downloads, iCloud Drive, "
      "Photos, Mail, Messages and the like). The app does not look there unless the person set "
      "it up as a source. Ask them to add it as a source if they want it read.";
  if (!ctx.windows && text::unicode_lower(*target).find(".photoslibrary") != std::string::npos) {
    return private_message;
  }
  if (within_any(*target, private_folders)) return private_message;
  if (contains_any(*target, private_folders)) {
    return "Refused: `" + text +
           "` contains the person's private folders (Documents, Desktop, Downloads and the like), "
           "and walking it would open them. Name a more specific folder that is not one of those.";
  }
  return std::nullopt;
}

}  // namespace tessaly::paths
