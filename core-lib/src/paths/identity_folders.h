// Where the active identity's files lie inside the registry folder: the
// identity's iCloud folder (<identity>/cloud/icloud) or this computer's own
// (<identity>/local/<device>). Works from the configuration it is given (the
// caller loads it, so a change of identity shows at the caller's next load)
// and tests folders for existence; never creates or changes a file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/models/config/app_config.h"

namespace tessaly::paths {

// The identity folder, relative to the registry folder, of the active
// identity of `config`: the folder of its first iCloud source, else
// <identity><sep>local<sep><device name>. None (logged as an error) without
// an active identity, or when the identity's id cannot stand as one folder
// name.
std::optional<std::string> get_current_identity_folder(const models::config::AppConfig& config,
                                                       std::string_view device_name,
                                                       char separator);

// get_current_identity_folder for `config`, this computer's device name and "/".
std::optional<std::string> current_identity_folder(const models::config::AppConfig& config);

// Whether `path` lies in `identity_folder` under `root`, compared by whole
// components ("ann/local/pc" does not claim "ann/local/pc2/x.md"). True when
// there is no identity folder or `path` is not under `root`, so that nothing
// is filtered out.
bool is_in_identity_folder(const std::filesystem::path& path, const std::filesystem::path& root,
                           const std::optional<std::string>& identity_folder);
bool is_in_current_identity_folder(const models::config::AppConfig& config,
                                   const std::filesystem::path& path,
                                   const std::filesystem::path& root);

// The existing kind folders of the active identity of `config` under `root`
// (the registry folder), possibly none. Media: <identity folder>/media.
// Photos and voice: <identity folder>/<kind>, then this computer's own
// <identity>/local/<device>/<kind> when that is another existing folder.
std::vector<std::filesystem::path> media_dirs_for_processing(
    const models::config::AppConfig& config, const std::filesystem::path& root);
std::vector<std::filesystem::path> photo_dirs_for_processing(
    const models::config::AppConfig& config, const std::filesystem::path& root);
std::vector<std::filesystem::path> voice_dirs_for_processing(
    const models::config::AppConfig& config, const std::filesystem::path& root);

// The rule behind the three, for a given identity folder and device name.
// `kind` is "media", "photos" or "voice"; only "photos" and "voice" add this
// computer's own folder.
std::vector<std::filesystem::path> kind_dirs_for_processing(const std::filesystem::path& root,
                                                            std::string_view identity_folder,
                                                            std::string_view device_name,
                                                            std::string_view kind);

// "voice_memo", "video" or "photo" for a note path and the asset's media
// type: a "voice" component makes a voice memo; under "media" the media type
// decides ("video", "audio", else photo); elsewhere "video" or photo.
std::string_view item_type_from_path(std::string_view path,
                                     std::optional<std::string_view> media_type);

// Whether one of the pieces of `path` between "/" or "\" separators equals
// `name` exactly.
bool path_has_component(std::string_view path, std::string_view name);

// This computer's name as a folder name: the host name without a trailing
// ".local", as a slug (ASCII letters lower-cased, every other run of
// characters but ASCII letters and digits one "-", none at the ends);
// "unknown-mac" when nothing is left. Fixed on first use.
const std::string& local_device_name();
std::string device_name_slug(std::string_view host_name);

}  // namespace tessaly::paths
