#include "platform/src/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

#include "platform/src/fault_injection.h"
#include "platform/src/os_error.h"

namespace tessaly::platform {
namespace {

// Fails with the armed errno, if a test armed `operation`.
void check_fault(std::string_view operation, const std::string& sentence) {
  if (int error = faults::take(operation)) throw_os_error(error, sentence);
}

}  // namespace

std::optional<WriteFile> WriteFile::create_new(const std::filesystem::path& path, mode_t mode) {
  const std::string sentence = "Failed to create " + quoted(path);
  check_fault("create", sentence);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) {
    if (errno == EEXIST) return std::nullopt;
    throw_errno(sentence);
  }
  return WriteFile(UniqueFd(fd), path);
}

void WriteFile::write_all(std::string_view bytes) {
  const std::string sentence = "Failed to write to " + quoted(path_);
  check_fault("write", sentence);
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw_errno(sentence);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void WriteFile::set_mode(mode_t mode) {
  if (::fchmod(fd_.get(), mode) != 0)
    throw_errno("Failed to set the permissions of " + quoted(path_));
}

void WriteFile::sync() {
  const std::string sentence = "Failed to flush " + quoted(path_) + " to disk";
  check_fault("fsync", sentence);
  if (::fsync(fd_.get()) != 0) throw_errno(sentence);
}

void WriteFile::close() {
  if (!fd_) return;
  // The descriptor is gone whatever close answers, so it is not retried.
  int rc = ::close(fd_.release());
  if (rc != 0 && errno != EINTR) throw_errno("Failed to close " + quoted(path_));
}

void rename_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  const std::string sentence = "Failed to rename " + quoted(from) + " to " + quoted(to);
  check_fault("rename", sentence);
  if (std::rename(from.c_str(), to.c_str()) != 0) throw_errno(sentence);
}

void sync_directory(const std::filesystem::path& dir) {
  const std::string sentence = "Failed to flush the folder " + quoted(dir) + " to disk";
  check_fault("fsync_dir", sentence);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw_errno(sentence);
  int rc = ::fsync(fd);
  int error = errno;
  ::close(fd);
  // Some file systems cannot flush a folder; that is no reason to fail a write.
  if (rc != 0 && error != EINVAL && error != ENOTSUP) throw_os_error(error, sentence);
}

void remove_quietly(const std::filesystem::path& path) noexcept {
  ::unlink(path.c_str());
}

std::optional<mode_t> file_mode(const std::filesystem::path& path) noexcept {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return st.st_mode & 07777;
}

std::optional<FileInfo> file_info(const std::filesystem::path& path) noexcept {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  FileInfo info;
  info.is_directory = S_ISDIR(st.st_mode);
  info.is_regular = S_ISREG(st.st_mode);
  info.executable = info.is_regular && ::access(path.c_str(), X_OK) == 0;
  info.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  info.inode = static_cast<std::uint64_t>(st.st_ino);
  info.device = static_cast<std::uint64_t>(st.st_dev);
  return info;
}

}  // namespace tessaly::platform
