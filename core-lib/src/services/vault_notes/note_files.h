// The vault's notes folder as the engine reads it for data: where a file of
// the notes folder lies, and reading one note as text.
//
// Stateless; any thread. Reading blocks, so tasks on the engine's runtime
// call these through its blocking pool.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly::services::vault_notes {

// `<vault_root>/Notes/<subfolder>/<file_name>`, or `<vault_root>/Notes/
// <file_name>` when the subfolder is absent or empty. Touches no file.
//
// The names come from tools and routes, so they must stay inside the notes
// folder: the subfolder is one or more "/"-separated folder names and the
// file name a single name. Throws tessaly::Error naming the refused text when
// either is absolute, holds a "." or ".." component, a backslash or a NUL, or
// when the file name is empty or holds a "/".
std::filesystem::path notes_file_path(const std::filesystem::path& vault_root,
                                      const std::optional<std::string>& subfolder,
                                      std::string_view file_name);

// `<vault_root>/Notes`.
std::filesystem::path notes_folder(const std::filesystem::path& vault_root);

// One note read whole as UTF-8 text.
struct NoteText {
  std::optional<std::string> text;  // set on success
  bool missing = false;             // nothing has that name
  std::string error;                // why it could not be read, when `text` is unset
};

// Reads `path`; a file that is not well-formed UTF-8 fails with "stream did
// not contain valid UTF-8", a folder with "Is a directory", and anything else
// with the system's message.
NoteText read_note_text(const std::filesystem::path& path);

}  // namespace tessaly::services::vault_notes
