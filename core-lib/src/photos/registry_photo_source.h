// The memory-film renderer's source of photos from the vault's registry
// index: the file to hand ffmpeg for a photo id, and the note of a photo.
// Each look-up opens its own read-only connection (never creating the
// database), waits up to 5 seconds on a locked index and runs one query, so
// the record may be shared by threads. Look-ups run on blocking threads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly::photos {

// The file name of the registry index in a vault's cache folder.
inline constexpr const char* kRegistryIndexFile = "registry_index.sqlite";

// How long a look-up waits for a writer that holds the index locked.
inline constexpr int kRegistryBusyWaitMs = 5000;

// What one registry row says of a photo.
struct PhotoRow {
  std::string item_type;                   // "photo", "video", ...
  std::optional<std::string> source_file;  // the media file the row was made from
  bool live_photo = false;                 // a missing value counts as false

  bool operator==(const PhotoRow&) const = default;
};

// Downloads a photo through the engine's own photo route (/photos/{id}{suffix}
// on the engine at `port`, or the vault's engine when absent) into
// `work_folder`, returning the copy's path; throws tessaly::Error with the
// reason when it cannot.
using PhotoFetcher = std::function<std::filesystem::path(
    std::optional<std::uint16_t> port, std::string_view photo_id, std::string_view suffix,
    const std::filesystem::path& work_folder)>;

struct RegistryPhotoSource {
  // The vault's registry index: its cache folder's kRegistryIndexFile.
  std::filesystem::path registry_db;
  // The engine's HTTP port, passed on to the download; absent: find the engine.
  std::optional<std::uint16_t> photo_server_port;
  // The download used when a photo's file is not on this computer.
  PhotoFetcher fetch_from_engine;

  // The row whose photo_uuid is `photo_id`; nullopt when the index is
  // missing, locked too long, damaged or without the table, when no row
  // matches, or when a column holds an unexpected type.
  std::optional<PhotoRow> lookup_photo_row(std::string_view photo_id) const;

  // The photo's own file when its row names one that exists as a regular
  // file; otherwise a copy downloaded with the suffix "/original". Only the
  // download's errors reach the caller.
  std::filesystem::path still_path(std::string_view photo_id,
                                   const std::filesystem::path& work_folder) const;

  // The note of the row whose photo id or source file is `id`; nullopt on
  // any failure, when nothing matches or when the row has no note path.
  std::optional<std::filesystem::path> note_path(std::string_view id) const;
};

}  // namespace tessaly::photos
