// Where asset notes are filed: <kind>/<year>/<month>/<day>/<name>.md under
// the registry folder (optionally below an identity folder), dated by the UTC
// day of capture; and the names of voice memos, "YYYYMMDD HHMMSS-XXXXXXXX".
// Builds text and paths only; never touches a file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tessaly::paths {

// root/voice/YYYY/MM/DD/<name>.md for an RFC 3339 capture time (any offset;
// "t" or a space may separate date and time, "UTC" may stand for the zone).
// A time that does not read is replaced by the current time, with a warning.
//
// `name` comes from outside (file names, tools), so it is made one safe
// file name first (see safe_file_name); the identity folder may only add
// folders below `root`: empty, "." and ".." pieces are dropped.
std::filesystem::path dated_asset_note_path(const std::filesystem::path& root,
                                            std::string_view time, std::string_view name);
std::filesystem::path dated_identity_voice_note_path(const std::filesystem::path& root,
                                                     std::string_view identity_folder,
                                                     std::string_view time, std::string_view name);
std::filesystem::path dated_identity_media_note_path(const std::filesystem::path& root,
                                                     std::string_view identity_folder,
                                                     std::string_view time, std::string_view name);

// `name` as one file name that stays in its folder: "/", "\" and NUL become
// "_", and a name that is empty, "." or ".." becomes "_".
std::string safe_file_name(std::string_view name);

// "YYYYMMDD HHMMSS" of the UTC capture time (the current time when `time`
// does not read), "-", and the first eight characters of `identifier`
// upper-cased (ASCII letters), separators made safe as in safe_file_name.
std::string voice_memo_base_name(std::string_view time, std::string_view identifier);

// The inverse: ("YYYY-MM-DDTHH:MM:SSZ", identifier), or none when `text` is
// not such a name. The identifier is everything after the first "-", so a
// file extension stays on it.
std::optional<std::pair<std::string, std::string>> parse_voice_memo_name(std::string_view text);

}  // namespace tessaly::paths
