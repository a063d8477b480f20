// Whole-file writes that readers never see half done. Files that other
// processes read (notes, cards, configuration, port and queue files) are
// written through here.
//
// These calls block (a refused rename is retried after pauses): tasks on the
// engine's runtime make them through its blocking pool. Any thread; no state
// between calls.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "core/src/error.h"

namespace tessaly::files {

// The error of write_file_atomic, with the step that failed.
class AtomicWriteError : public Error {
 public:
  enum class Step { Prepare, Write, Rename, FlushFolder };
  AtomicWriteError(Step step, std::string context, const std::exception& cause)
      : Error(std::move(context), cause), step_(step) {}
  Step step() const { return step_; }

 private:
  Step step_;
};

// How a replacing rename that is refused (EBUSY, EACCES, EPERM, ETXTBSY: the
// target held for a moment by another program, such as a sync agent or a
// search indexer) is retried. Other rename failures are not retried.
struct RenameRetry {
  // Attempts in all, the first included; 1 turns retrying off.
  int attempts = 5;
  // The pause after failed attempt n is n times this: 60, 120, 180, 240 ms.
  std::chrono::milliseconds step{60};
  // How to pause; a real sleep when unset. Tests record the pauses instead.
  std::function<void(std::chrono::milliseconds)> pause;
};

struct AtomicWriteOptions {
  // Permission bits of the written file. When unset, a file that exists keeps
  // its bits and a new one gets 0666 less the umask.
  std::optional<std::filesystem::perms> permissions;
  RenameRetry retry;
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
// Throws AtomicWriteError ("Failed to write <target>" over the OS error) when
// any step fails; the temporary file is removed and the target keeps its old
// content. When every rename attempt was refused, the chain says so ("could
// not replace <target> after 5 attempts ..."). The one exception is a failure
// to flush the folder after the rename: the target then already holds the new
// content, but the error is still reported because the change may not
// survive a crash.
void write_file_atomic(const std::filesystem::path& target, std::string_view bytes,
                       const AtomicWriteOptions& options = {});

// write_file_atomic, unless `target` already holds exactly `bytes`: then
// nothing is touched, not even its modification time. Returns whether it
// wrote.
bool write_file_atomic_if_changed(const std::filesystem::path& target, std::string_view bytes,
                                  const AtomicWriteOptions& options = {});

// Whether `file_name` has the shape of this writer's temporaries: at least
// one byte of name, a dot, eight characters of [0-9a-z] mixing digits and
// letters, ".tmp". All letters or all digits read as a word or a date a
// person may have chosen ("notes.personal.tmp", "plan.20240101.tmp"), so the
// writer never makes such a part.
bool is_atomic_write_temporary(std::string_view file_name);

}  // namespace tessaly::files
