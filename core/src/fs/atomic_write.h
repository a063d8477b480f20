// Whole-file writes that readers never see half done. Files that other
// processes read (notes, configuration, port and queue files) are written
// through here.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/src/error.h"

namespace tessaly::fs {

// The error of write_file_atomic, with the step that failed, so callers can
// tell a refused rename (worth retrying) from the rest.
class AtomicWriteError : public Error {
 public:
  enum class Step { Prepare, Write, Rename, FlushFolder };
  AtomicWriteError(Step step, std::string context, const std::exception& cause)
      : Error(std::move(context), cause), step_(step) {}
  Step step() const { return step_; }

 private:
  Step step_;
};

struct AtomicWriteOptions {
  // Permission bits of the written file. When unset, a file that exists keeps
  // its bits and a new one gets 0666 less the umask.
  std::optional<std::filesystem::perms> permissions;
};

// Replaces the content of `target` with `bytes`: writes them to a new,
// uniquely named temporary file beside the target ("<name>.<random>.tmp"),
// flushes it to disk, renames it over the target and flushes the folder.
// Missing parent folders are created. Readers see the old content or the new,
// never a mixture, and any number of threads or processes may write the same
// target at once: the last rename wins and no temporary file is left.
//
// A symbolic link at `target` is replaced by the file, not written through.
//
// Throws AtomicWriteError naming the target, over the OS error, when any step
// fails; the temporary file is removed and the target keeps its old content.
// The one exception is a failure to flush the folder after the rename: the
// target then already holds the new content, but the error is still reported
// because the change may not survive a crash.
void write_file_atomic(const std::filesystem::path& target, std::string_view bytes,
                       const AtomicWriteOptions& options = {});

}  // namespace tessaly::fs
