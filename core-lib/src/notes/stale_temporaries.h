// Temporary files that interrupted atomic writes left beside their targets.
// fs::write_file_atomic writes "<name>.<random>.tmp" and renames it over the
// target; a process killed between the two leaves the temporary for good. At
// start-up the engine removes such leftovers from the vault: files of that
// shape only, and only old ones, so a write in flight is never touched.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaly::notes {

inline constexpr std::chrono::hours kStaleTemporaryAge{1};

struct StaleTemporarySweep {
  std::vector<std::filesystem::path> removed;                         // sorted
  std::vector<std::pair<std::filesystem::path, std::string>> failed;  // path, reason
};

// Removes under `root` every regular file named as files::is_atomic_write_temporary
// says whose modification time is at least `min_age` before `now`. Links are
// never followed nor removed, whatever they are called; the ".git" folder is
// not entered; folders and entries that cannot be read are passed over. A
// missing root removes nothing. Never throws. Blocking file work.
StaleTemporarySweep remove_stale_temporaries(const std::filesystem::path& root,
                                             std::chrono::system_clock::time_point now,
                                             std::chrono::seconds min_age = kStaleTemporaryAge);

// For the engine's start: remove_stale_temporaries(root, clock().now()),
// logged in one line. Answers what was removed. Never throws.
std::vector<std::filesystem::path> clean_stale_temporaries(const std::filesystem::path& root);

}  // namespace tessaly::notes
