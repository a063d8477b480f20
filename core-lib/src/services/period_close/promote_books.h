// Naming the unnamed books: before a second set of books is added, the
// vault's first, unnamed books (period folders straight in
// Notes/bookkeeping, described by Notes/bookkeeping/accountant.md) get a set
// file and their period folders move under their own books folder.
// Blocking file work on the caller's thread; no lock is taken.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decisions/src/books/set_names.h"

namespace tessaly::services::period_close {

using decisions::books::SetKind;

struct BooksPromotion {
  std::filesystem::path path;      // the new set file, Notes/bookkeeping/books/<slug>.md
  std::vector<std::string> moved;  // period folders moved, ascending by bytes
};

// Writes a new set file and returns its path "<kind folder>/<slug>.md":
// (vault root, kind, name, recipient, prose). Throws tessaly::Error when the
// set cannot be made (for example when it exists already).
using CreateSetOfBooks =
    std::function<std::filesystem::path(const std::filesystem::path&, SetKind, std::string_view,
                                        std::optional<std::string_view>, std::string_view)>;

// None when a named set of books exists already (nothing is read or changed).
// Otherwise makes the set file called `name` (trimmed, not empty) with the
// body of accountant.md as its prose, and moves every period folder of
// Notes/bookkeeping to Notes/bookkeeping/<slug>/<period> by renaming it. A
// folder whose destination exists, or that cannot be moved, stays where it
// is with a warning and the others go on. Errors: only those of `create`,
// and then nothing has moved.
std::optional<BooksPromotion> promote_unnamed_books(const std::filesystem::path& vault_root,
                                                    std::string_view name,
                                                    const CreateSetOfBooks& create);

}  // namespace tessaly::services::period_close
