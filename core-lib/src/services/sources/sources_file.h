// The sources document `Notes/goals/sources.md`: folders outside the vault
// where work for the person arrives (meeting transcripts, team chat
// exports), one section each. The text rules live in
// decisions/src/goals/sources.h; this writes the document and adds folders.
//
// Both calls block on file work (run them on the blocking pool) and return
// a sentence for the person when they fail; any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly::services::sources {

// `<vault_root>/Notes/goals/sources.md`.
std::filesystem::path sources_document_path(const std::filesystem::path& vault_root);

// Replaces the document with `text`: creates its folder, writes
// "sources.md.tmp" beside it, flushes it and renames it over the document,
// so readers see the old text or the new one, never a part. A stale
// temporary file is replaced. None on success, else "Could not create {}:
// {}", "Could not write {}: {}" or "Could not replace {}: {}" (the
// temporary file is removed and the document left as it was).
std::optional<std::string> write_sources_file(const std::filesystem::path& vault_root,
                                              std::string_view text);

// Adds `folder` (as typed: "~/" for the home folder, absolute, or relative
// to the vault) as a source of kind chat or meetings, with the slug of the
// assignment `assignment` names when one matches (else none, silently).
// The folder must exist ("{} is not a folder."); one inside `home` is stored
// in its "~" form. A document that exists but cannot be read as text is
// never replaced: that is refused, so none of its sections is lost. The
// rules' refusals ("Pick a folder.", "That folder is a source already.")
// and write_sources_file's come back unchanged. Additions in this process
// run one at a time, so two at once both land. Logs "sources: {} folder
// added".
std::optional<std::string> add_source_folder(const std::filesystem::path& vault_root, bool is_chat,
                                             std::string_view folder,
                                             const std::optional<std::string>& assignment,
                                             const std::optional<std::filesystem::path>& home);

}  // namespace tessaly::services::sources
