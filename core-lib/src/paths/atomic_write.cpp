#include "core-lib/src/paths/atomic_write.h"

#include <fmt/format.h>

#include <fstream>
#include <system_error>
#include <thread>

#include "core-lib/src/paths/path_text.h"
#include "core/src/error.h"
#include "core/src/fs/atomic_write.h"

namespace tessaly::paths {
namespace fs = std::filesystem;
namespace {

void pause_for(const RenameRetry& retry, std::chrono::milliseconds d) {
  if (retry.pause) {
    retry.pause(d);
  } else {
    std::this_thread::sleep_for(d);
  }
}

// The whole file, or none when it cannot be read.
std::optional<std::string> read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string out;
  char buffer[1 << 14];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    out.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) return std::nullopt;
  return out;
}

}  // namespace

void write_file_atomically(const fs::path& path, std::string_view contents,
                           const RenameRetry& retry) {
  if (path.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) {
      throw Error("Failed to create parent directory",
                  std::system_error(ec, paths::lossy_text(path.parent_path())));
    }
  }
  const int attempts = std::max(1, retry.attempts);
  for (int attempt = 1;; ++attempt) {
    try {
      tessaly::fs::write_file_atomic(path, contents);
      return;
    } catch (const tessaly::fs::AtomicWriteError& e) {
      using Step = tessaly::fs::AtomicWriteError::Step;
      // After the rename the target already holds the new content: pass it on.
      if (e.step() == Step::FlushFolder) throw;
      // Only a refused rename is worth retrying.
      if (e.step() != Step::Rename) throw Error("Failed to write to temporary file", e);
      if (attempt >= attempts) {
        throw Error(fmt::format("could not replace {} after {} attempts \u2014 on Windows this is "
                                "usually another process holding the file open (antivirus, a "
                                "search indexer, a sync agent); the original is unchanged",
                                paths::lossy_text(path), attempts),
                    e);
      }
      pause_for(retry, retry.step * attempt);
    }
  }
}

void write_file_atomically_if_changed(const fs::path& path, std::string_view contents,
                                      const RenameRetry& retry) {
  if (auto current = read_all(path); current && *current == contents) return;
  write_file_atomically(path, contents, retry);
}

}  // namespace tessaly::paths
