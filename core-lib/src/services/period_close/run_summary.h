// Reading a period's run file ("run.md" in its period folder) into the
// summary the listing of period-close runs replies with. Blocking file work
// on the caller's thread; never fails.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "core-lib/src/services/period_close/books_records.h"

namespace tessaly::services::period_close {

// The period folder: "<vault>/Notes/bookkeeping/<period>" for the unnamed
// books, "<vault>/Notes/bookkeeping/<books>/<period>" when `books` is given
// and not empty. No file access.
std::filesystem::path notes_file_path(const std::filesystem::path& vault_root,
                                      std::optional<std::string_view> books,
                                      std::string_view period);

// The summary of the period's run file; none exactly when that file does not
// exist. Only non-empty YAML strings count as values (numbers, booleans,
// lists count as absent; values are not trimmed). The period is the file's
// `period` or else the folder's; the books are the caller's or else the
// file's. A broken file gives the folder's period and the caller's books
// alone; a broken `interruptions` JSON text gives an empty list.
std::optional<RunSummary> read_run_summary(const std::filesystem::path& vault_root,
                                           std::optional<std::string_view> books,
                                           std::string_view period);

}  // namespace tessaly::services::period_close
