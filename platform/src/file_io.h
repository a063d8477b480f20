// The file primitives that safe whole-file writes are built from: exclusive
// creation, complete writes, flushing to stable storage and replacing renames.
// Every failure throws std::system_error whose message names the path. Each
// operation consults the fault-injection seam (fault_injection.h) first.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/src/unique_fd.h"

namespace tessaly::platform {

// A file opened for writing; closed when the object goes. Move-only.
class WriteFile {
 public:
  // Creates `path` with permission bits `mode` (less the umask), failing when
  // anything already has that name. Returns nullopt when the name is taken,
  // so the caller can pick another; throws for every other failure.
  static std::optional<WriteFile> create_new(const std::filesystem::path& path, mode_t mode);

  // Writes every byte, resuming after short writes and interruptions.
  void write_all(std::string_view bytes);
  // Sets the permission bits exactly (the umask does not apply).
  void set_mode(mode_t mode);
  // Flushes content and metadata to stable storage (fsync).
  void sync();
  // Closes now, reporting a failure that the close reveals.
  void close();

  const std::filesystem::path& path() const { return path_; }

 private:
  WriteFile(UniqueFd fd, std::filesystem::path path) : fd_(std::move(fd)), path_(std::move(path)) {}
  UniqueFd fd_;
  std::filesystem::path path_;
};

// Renames `from` to `to`, atomically replacing `to` when it exists. Both must
// be on the same file system.
void rename_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Flushes a folder's entries to stable storage, so a rename inside it
// survives a crash.
void sync_directory(const std::filesystem::path& dir);

// Removes a file, ignoring every failure: for cleaning up after an error that
// is already being reported.
void remove_quietly(const std::filesystem::path& path) noexcept;

// The permission bits of an existing file (following symbolic links), or
// nullopt when there is none or it cannot be read.
std::optional<mode_t> file_mode(const std::filesystem::path& path) noexcept;

// What a name refers to, following links. None when nothing is there or it
// cannot be inspected.
struct FileInfo {
  bool is_directory = false;
  bool is_regular = false;
  bool executable = false;    // this process may run it
  std::int64_t mtime_ns = 0;  // last modification, nanoseconds since 1970
  std::uint64_t inode = 0;    // with `device`, tells one file from another
  std::uint64_t device = 0;
};
std::optional<FileInfo> file_info(const std::filesystem::path& path) noexcept;

}  // namespace tessaly::platform
