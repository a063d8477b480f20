#include "core-lib/src/services/vault_notes/assignments.h"

#include <string>
#include <system_error>
#include <utility>

#include "core-lib/src/services/vault_notes/note_files.h"
#include "core/src/text/utf8.h"

namespace tessaly::services::vault_notes {

std::vector<decisions::goals::Assignment> list_assignments(
    const std::filesystem::path& vault_root) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(notes_folder(vault_root) / "goals" / "assignments", ec);
  if (ec) return {};
  std::vector<std::pair<std::string, std::string>> notes;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::path& p = it->path();
    if (p.extension() != ".md") continue;
    const std::string stem = text::lossy_utf8(p.stem().native());
    if (stem.empty() || stem.starts_with('.')) continue;
    auto note = read_note_text(p);
    if (!note.text) continue;
    notes.emplace_back(stem, std::move(*note.text));
  }
  return decisions::goals::assignments_from_notes(notes);
}

}  // namespace tessaly::services::vault_notes
