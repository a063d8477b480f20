// The engine's own lines in the vault's .gitignore and .gitattributes. The
// two files belong to the person; the engine keeps its lines in blocks
// between a begin line and the end line "# <<< managed by the app" and
// rewrites only those blocks, so everything else stays byte for byte.
//
// Both operations run on the vault sync thread, take no lock, and replace a
// file through a temporary file and a rename, so readers (git, an editor)
// never see half a file. A file that is missing counts as empty; one that
// cannot be read or is not UTF-8 is left as it is and the call fails, so a
// file the engine cannot understand is never replaced.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core-lib/src/services/vault_repo/vault_repo.h"

namespace tessaly::services::vault_repo {

inline constexpr std::string_view kBlockEnd = "# <<< managed by the app\n";
inline constexpr std::string_view kBlockBeginPrefix = "# >>> managed by the app:";

// The .gitignore block of the documents each computer writes for its own
// phone, and the begin line of the block of photo records never kept.
inline constexpr std::string_view kPhoneDocumentsBegin =
    "# >>> managed by the app: documents each app writes for its own phone\n";
inline const std::vector<std::string> kPhoneDocumentsLines = {
    "Notes/transcriptions/inbox.md", "Notes/questions/inbox.md", "Notes/status/vault.md",
    "Notes/questions/reviews/",      "Notes/status/presence.md", "Notes/tessaly/phone/",
};
inline constexpr std::string_view kPhotoRecordsBegin =
    "# >>> managed by the app: photo records this app never keeps\n";

// The merge driver that settles files the engine regenerates.
inline constexpr std::string_view kRegeneratedDriver = "app-regenerated";

// Keeps the block that starts with `begin_line` (line break included) in
// .gitignore holding those of `lines` that the person's own text does not
// already list (compared with white space trimmed); with none left the
// block goes away. The block stands at the end of the file after a rewrite;
// a block already exactly in place is not rewritten. Then takes every
// tracked path that one of `lines` names (a line ending in "/" names all
// below it; other lines name exactly one path, wildcards included) out of
// git's index, leaving the files on disk, and gives how many index entries
// it removed. A line holding a line break (or empty) is left out with a
// warning: it cannot be one rule.
//
// Throws: "reading <path>" when .gitignore exists but cannot be read or is
// not UTF-8 (nothing changes); the write's error; libgit2's index errors.
std::size_t keep_gitignore_block(const VaultRepo& repo, std::string_view begin_line,
                                 const std::vector<std::string>& lines);

// Registers the merge driver "app-regenerated" (driver "true": keep this
// side) in the repository's own configuration unless some level already
// sets its driver to "true", then keeps the .gitattributes block that
// assigns it to the files the engine regenerates.
//
// Throws the configuration's errors (.gitattributes is then not touched),
// "reading <path>" as keep_gitignore_block does, and the write's error.
void keep_gitattributes_block(const VaultRepo& repo);

}  // namespace tessaly::services::vault_repo
