#include "core-lib/src/services/vault_notes/note_files.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "core/src/error.h"
#include "core/src/quote.h"
#include "core/src/text/utf8.h"

namespace tessaly::services::vault_notes {
namespace {

[[noreturn]] void refuse(std::string_view what, std::string_view given, std::string_view why) {
  throw Error("Refused the note " + std::string(what) + " " + quoted_form(given) + ": " +
              std::string(why) + ". Name a file inside the notes folder.");
}

// Checks one "/"-separated relative name; `single` allows no "/" at all.
void check_relative_name(std::string_view what, std::string_view name, bool single) {
  if (name.find('\0') != std::string_view::npos) refuse(what, name, "it holds a NUL character");
  if (name.find('\\') != std::string_view::npos) refuse(what, name, "it holds a backslash");
  if (name.starts_with('/')) refuse(what, name, "it is an absolute path");
  if (single && name.find('/') != std::string_view::npos) {
    refuse(what, name, "a file name may not hold \"/\"");
  }
  std::size_t pos = 0;
  while (pos <= name.size()) {
    auto slash = name.find('/', pos);
    std::string_view part =
        name.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
    if (part == "." || part == "..") refuse(what, name, "it steps out of its folder");
    if (slash == std::string_view::npos) break;
    pos = slash + 1;
  }
}

}  // namespace

std::filesystem::path notes_folder(const std::filesystem::path& vault_root) {
  return vault_root / "Notes";
}

std::filesystem::path notes_file_path(const std::filesystem::path& vault_root,
                                      const std::optional<std::string>& subfolder,
                                      std::string_view file_name) {
  if (file_name.empty()) refuse("file name", file_name, "it is empty");
  check_relative_name("file name", file_name, true);
  std::filesystem::path p = notes_folder(vault_root);
  if (subfolder && !subfolder->empty()) {
    check_relative_name("folder", *subfolder, false);
    p /= std::filesystem::path(*subfolder).relative_path();
  }
  return p / std::filesystem::path(file_name);
}

NoteText read_note_text(const std::filesystem::path& path) {
  NoteText out;
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) {
    out.missing = true;
    out.error = std::generic_category().message(ENOENT);
    return out;
  }
  if (status.type() == std::filesystem::file_type::directory) {
    out.error = std::generic_category().message(EISDIR);
    return out;
  }
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    out.error = std::generic_category().message(errno ? errno : EIO);
    return out;
  }
  std::ostringstream buf;
  buf << in.rdbuf();
  if (in.bad()) {
    out.error = std::generic_category().message(errno ? errno : EIO);
    return out;
  }
  std::string text = std::move(buf).str();
  if (!text::is_valid_utf8(text)) {
    out.error = "stream did not contain valid UTF-8";
    return out;
  }
  out.text = std::move(text);
  return out;
}

}  // namespace tessaly::services::vault_notes
