#include "core-lib/src/services/sources/sources_file.h"

#include <mutex>
#include <system_error>
#include <variant>

#include "core-lib/src/services/vault_notes/assignments.h"
#include "core-lib/src/services/vault_notes/note_files.h"
#include "core/src/log.h"
#include "core/src/text/white_space.h"
#include "decisions/src/goals/sources.h"
#include "platform/src/file_io.h"

namespace tessaly::services::sources {
namespace {

namespace fs = std::filesystem;

auto logger() {
  return log::get("tessaly::services::sources");
}

std::string failed(std::string_view what, const fs::path& path, const std::string& why) {
  return std::string(what) + " " + path.string() + ": " + why;
}

// The OS's own words, without the path the platform layer adds.
std::string os_message(const std::exception& e) {
  if (auto* se = dynamic_cast<const std::system_error*>(&e)) return se->code().message();
  return e.what();
}

// `text` with `home` replaced by "~" when the home folder is a whole
// leading part of it ("/home/ann/x" is "~/x"; "/home/anna" stays).
std::string stored_form(std::string_view text, const std::optional<fs::path>& home) {
  if (!home) return std::string(text);
  std::string_view h = home->native();
  while (!h.empty() && h.back() == '/') h.remove_suffix(1);
  if (h.empty() || !text.starts_with(h)) return std::string(text);
  const std::string_view rest = text.substr(h.size());
  if (!rest.empty() && rest.front() != '/') return std::string(text);
  return "~" + std::string(rest);
}

fs::path resolve_folder(const fs::path& vault_root, std::string_view text,
                        const std::optional<fs::path>& home) {
  if (home && text.starts_with("~/")) return *home / fs::path(text.substr(2));
  fs::path p(text);
  if (p.is_absolute()) return p;
  return vault_root / p;
}

// Serialises additions: each reads the document and writes it back whole.
std::mutex& additions_mutex() {
  static std::mutex mu;
  return mu;
}

}  // namespace

fs::path sources_document_path(const fs::path& vault_root) {
  return vault_notes::notes_folder(vault_root) / "goals" / "sources.md";
}

std::optional<std::string> write_sources_file(const fs::path& vault_root, std::string_view text) {
  const fs::path path = sources_document_path(vault_root);
  const fs::path folder = path.parent_path();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return failed("Could not create", folder, ec.message());

  fs::path tmp = path;
  tmp.replace_extension("md.tmp");
  try {
    // A temporary left by an interrupted write is stale: start afresh.
    platform::remove_quietly(tmp);
    auto file = platform::WriteFile::create_new(tmp, 0644);
    if (!file) throw std::system_error(std::make_error_code(std::errc::file_exists));
    file->write_all(text);
    file->sync();
    file->close();
  } catch (const std::exception& e) {
    platform::remove_quietly(tmp);
    return failed("Could not write", tmp, os_message(e));
  }
  try {
    platform::rename_replace(tmp, path);
  } catch (const std::exception& e) {
    platform::remove_quietly(tmp);
    return failed("Could not replace", path, os_message(e));
  }
  try {
    platform::sync_directory(folder);
  } catch (const std::exception& e) {
    // The document is replaced already; only its survival of a crash is in doubt.
    logger()->warn("sources: could not flush {}: {}", folder.string(), os_message(e));
  }
  return std::nullopt;
}

std::optional<std::string> add_source_folder(const fs::path& vault_root, bool is_chat,
                                             std::string_view folder,
                                             const std::optional<std::string>& assignment,
                                             const std::optional<fs::path>& home) {
  const std::string_view typed = text::trim_white_space(folder);
  // A blank folder is the rules' refusal; it resolves to the vault itself.
  if (!typed.empty()) {
    const fs::path resolved = resolve_folder(vault_root, typed, home);
    std::error_code ec;
    if (!fs::is_directory(resolved, ec)) return resolved.string() + " is not a folder.";
  }
  const std::string stored = stored_form(typed, home);

  std::lock_guard lock(additions_mutex());
  const fs::path path = sources_document_path(vault_root);
  std::optional<std::string> current;
  auto read = vault_notes::read_note_text(path);
  if (read.text) {
    current = std::move(read.text);
  } else if (!read.missing) {
    return "Could not read " + path.string() + ": " + read.error +
           ". Fix or move that file, then add the folder again.";
  }

  std::optional<std::string> slug;
  if (assignment) {
    if (auto a = decisions::goals::find_assignment(assignment,
                                                   vault_notes::list_assignments(vault_root))) {
      slug = a->id;
    }
  }
  auto next = decisions::goals::add_source_section(current, is_chat, stored, slug);
  if (auto* refusal = std::get_if<decisions::goals::SourceRefusal>(&next)) {
    return refusal->message;
  }
  if (auto error = write_sources_file(vault_root, std::get<std::string>(next))) return error;
  logger()->info("sources: {} folder added", is_chat ? "chat" : "meetings");
  return std::nullopt;
}

}  // namespace tessaly::services::sources
