#include "platform/src/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include "platform/src/os_error.h"

namespace tessaly::platform {
namespace {

UniqueFd open_lock_file(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!fd) throw_errno("Failed to open the lock file " + quoted(path));
  return fd;
}

// flock on `fd`; false when `non_blocking` and someone else holds it.
bool take(const UniqueFd& fd, const std::filesystem::path& path, bool non_blocking) {
  int op = LOCK_EX | (non_blocking ? LOCK_NB : 0);
  while (::flock(fd.get(), op) != 0) {
    if (errno == EINTR) continue;
    if (non_blocking && errno == EWOULDBLOCK) return false;
    throw_errno("Failed to lock " + quoted(path));
  }
  return true;
}

}  // namespace

FileLock::FileLock(const std::filesystem::path& path) : fd_(open_lock_file(path)), path_(path) {
  take(fd_, path_, false);
}

std::optional<FileLock> FileLock::try_lock(const std::filesystem::path& path) {
  UniqueFd fd = open_lock_file(path);
  if (!take(fd, path, true)) return std::nullopt;
  return FileLock(std::move(fd), path);
}

}  // namespace tessaly::platform
