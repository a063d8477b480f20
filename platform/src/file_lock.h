// An exclusive advisory lock on a lock file (flock). It excludes other
// processes and also other FileLock objects of this process, since each one
// opens the file afresh. The lock file is created when missing and is never
// removed: deleting it while held would let a newcomer lock a new file.
// The lock goes with the object, or with the process if it dies.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/src/unique_fd.h"

namespace tessaly::platform {

class FileLock {
 public:
  // Waits until the lock on `path` is ours. The folder must exist. Throws
  // std::system_error when the file cannot be opened or locked.
  explicit FileLock(const std::filesystem::path& path);

  // Takes the lock if nobody holds it; nullopt when somebody does. Throws
  // std::system_error when the file cannot be opened or locked.
  static std::optional<FileLock> try_lock(const std::filesystem::path& path);

  // Moving hands the lock over; destruction releases it.
  FileLock(FileLock&&) noexcept = default;
  FileLock& operator=(FileLock&&) noexcept = default;

  const std::filesystem::path& path() const { return path_; }

 private:
  FileLock(UniqueFd fd, std::filesystem::path path) : fd_(std::move(fd)), path_(std::move(path)) {}
  UniqueFd fd_;  // closing the only descriptor of the open file releases the lock
  std::filesystem::path path_;
};

}  // namespace tessaly::platform
