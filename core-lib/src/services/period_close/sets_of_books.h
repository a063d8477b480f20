// Listing the sets of books of one kind from the set files in the kind's
// folder (decisions/src/books/set_names.h). Blocking file work on the
// caller's thread; nothing here fails: what cannot be read becomes a set
// named after its slug or is passed over.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core-lib/src/services/period_close/books_records.h"
#include "decisions/src/books/set_names.h"

namespace tessaly::services::period_close {

using decisions::books::SetKind;

// Reads a whole file; none when it cannot be read. Tests pass one that fails.
using SetFileReader = std::function<std::optional<std::string>(const std::filesystem::path&)>;

// The entries of a kind's folder, consumed by next_set_summary in the order
// the file system gives them. A folder that cannot be listed has no entries.
class SetListing {
 public:
  SetListing(const std::filesystem::path& vault_root, SetKind kind, SetFileReader read = {});

  SetKind kind() const { return kind_; }

 private:
  friend std::optional<SetSummary> next_set_summary(SetListing& listing);
  SetKind kind_;
  SetFileReader read_;
  std::filesystem::directory_iterator it_;
};

// The next set of the listing, or none at its end; entries that are no set
// are passed over. Books: every entry named "*.md" (by its name alone, so a
// folder too), named by its front matter's `name` when that is a non-empty
// YAML text (trimmed). Money and household: files whose names
// set_slug_from_file_name takes, read by set_summary_from_text.
std::optional<SetSummary> next_set_summary(SetListing& listing);

// The set named by the note's `name` (else the slug) with its `recipient`,
// read line by line without YAML typing, so "name: 2024" names it "2024".
SetSummary set_summary_from_text(std::string_view slug, std::string_view text);

// Every set of the kind, ascending by slug (bytes).
std::vector<SetSummary> list_sets_of_books(const std::filesystem::path& vault_root, SetKind kind,
                                           SetFileReader read = {});

}  // namespace tessaly::services::period_close
