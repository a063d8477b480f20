// Small helpers beside the index: links from a day note to the notes it
// lists, clock times of the day notes' timelines, the first folder of a
// note below a root, and the row readers of listing queries that skip rows
// they cannot read, and the log line for folders a walk could not list.
// (The slug of this computer's name is paths::device_name_slug.) Pure except
// the row readers, which only step a statement their caller prepared, and
// that log line.
#pragma once

#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaly::services::registry_index {

// `path` relative to `base` when it lies inside it; else, when `base` has a
// parent that `path` lies inside, "../" and the path relative to that
// parent; else `path` unchanged. Components are compared whole; the
// relative part keeps the separators of `path`.
std::string relative_note_link(std::string_view path, const std::filesystem::path& base);

// The local wall-clock time of an instant (milliseconds since the epoch) as
// "HH:MM"; "00:00" when it lies beyond the years -262143 to 262143 that
// date-times cover.
std::string clock_time_from_millis(std::int64_t millis);

// The first component of `path` below `root`; none when `path` is not below
// `root`, is `root` itself, or that component is empty or begins with "."
// (a hidden folder, "." or "..").
std::optional<std::string> first_folder_below(const std::filesystem::path& path,
                                              const std::filesystem::path& root);

// Whether `path` is `folder` or lies inside it, compared by whole
// components (a trailing separator of `folder` aside); no file is looked at.
bool is_path_inside(const std::filesystem::path& path, const std::filesystem::path& folder);

// Logs a warning for each folder of a walk's notes that could not be listed
// (paths::list_reachable_files): its notes are left out of the index.
void log_unlisted_folders(const std::vector<std::filesystem::path>& folders);

// Steps `query` to its end (or to a failure to step) and gives column 0 of
// each row as text; rows whose column is not text are skipped.
std::vector<std::string> read_text_rows(SQLite::Statement& query);

// The same for two text columns (file_path and source_file).
std::vector<std::pair<std::string, std::string>> read_text_pair_rows(SQLite::Statement& query);

}  // namespace tessaly::services::registry_index
