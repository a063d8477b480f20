// The engine's common way to write a whole file that others read at any
// moment (notes, cards, side files): readers see the old content or the new,
// never a mixture.
//
// Built on fs::write_file_atomic, which writes a uniquely named temporary
// file beside the target, flushes it and renames it over the target. The
// temporary name is unique per write, not derived from the target's name,
// so two writers of one target (or of "a.json" and "a.md" in one folder)
// never share a temporary file; the last rename wins.
//
// A replacing rename that is refused (the target held by another program)
// is retried: five attempts, pausing 60, 120, 180 and 240 ms between them.
// These calls block: tasks on the runtime's workers make them through
// runtime::run_blocking. Any thread; no state between calls.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string_view>

namespace tessaly::paths {

struct RenameRetry {
  int attempts = 5;
  // The pause after failed attempt n is n times this.
  std::chrono::milliseconds step{60};
  // How to pause; a real sleep when unset. Tests record the pauses instead.
  std::function<void(std::chrono::milliseconds)> pause;
};

// Replaces the content of `path` with `contents`, creating missing parent
// folders. Throws tessaly::Error, the target keeping its old content and no
// temporary file left behind:
// - "Failed to create parent directory" over the I/O error;
// - "Failed to write to temporary file" over the I/O error;
// - "could not replace <path> after <n> attempts — ..." over the last rename
//   error, when every rename attempt was refused.
void write_file_atomically(const std::filesystem::path& path, std::string_view contents,
                           const RenameRetry& retry = {});

// write_file_atomically, unless the file already holds exactly `contents`:
// then nothing is touched (not even its modification time).
void write_file_atomically_if_changed(const std::filesystem::path& path, std::string_view contents,
                                      const RenameRetry& retry = {});

}  // namespace tessaly::paths
