// Walks over the vault's folders: every Markdown note under a folder, and the
// kind folders ("media", "photos", "voice") under the registry folder. Both
// follow links to folders but enter each folder (by device and inode) at
// most once, so a link that leads back up ends that branch instead of
// walking forever. Synchronous, blocking file work; any thread.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace tessaly::paths {

// Every file under `root` whose extension is exactly "md" (NOTE.MD and ".md"
// are not), depth first, entries in the order the system lists them. A
// missing root gives an empty list. Throws tessaly::Error on the first
// folder that cannot be listed or entry that cannot be read (a root that is
// a file among them); a partial list is never returned.
std::vector<std::filesystem::path> list_files_recursive(const std::filesystem::path& root);

// list_files_recursive for callers that take what they can reach: a folder
// that cannot be listed (its path too long, too many folders open, gone
// meanwhile) is passed over and added to `skipped`, and the rest of the tree
// is still listed. One bad folder then costs only its own notes.
std::vector<std::filesystem::path> list_reachable_files(
    const std::filesystem::path& root, std::vector<std::filesystem::path>& skipped);

// Appends to `found` every folder called `name` (exactly) under `folder`,
// where `folder` is at `depth` (callers start at 0). A match is not entered;
// folders named "_unmapped" are neither collected nor entered; folders are
// listed down to depth 5, so matches are found down to depth 6. Folders that
// cannot be listed and entries that cannot be read are passed over.
void find_named_dirs(const std::filesystem::path& folder, std::string_view name,
                     std::vector<std::filesystem::path>& found, int depth);

// The folders photo_dirs, voice_dirs and media_dirs find, from one walk
// of the tree.
struct KindDirs {
  std::vector<std::filesystem::path> photos;
  std::vector<std::filesystem::path> voice;
  std::vector<std::filesystem::path> media;
};
KindDirs kind_dirs(const std::filesystem::path& root);

// find_named_dirs from depth 0 for "media", "photos" and "voice".
std::vector<std::filesystem::path> media_dirs(const std::filesystem::path& root);
std::vector<std::filesystem::path> photo_dirs(const std::filesystem::path& root);
std::vector<std::filesystem::path> voice_dirs(const std::filesystem::path& root);

}  // namespace tessaly::paths
