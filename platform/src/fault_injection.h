// A seam for tests: makes the next calls of a named I/O operation fail with a
// chosen errno, so error paths can be exercised even when running as root
// (where permission bits cannot make a file unwritable).
//
// Operations that consult it (see file_io.h): "create" (creating a file),
// "write", "fsync" (flushing a file), "rename", "fsync_dir" (flushing a
// folder after a rename).
//
// Thread-safe. Production code never arms it, and an unarmed seam costs one
// atomic load per call.
#pragma once

#include <string_view>

namespace tessaly::platform::faults {

// The next `count` calls of `operation` fail with `error` (an errno value).
// Arming an operation again replaces what was left of its earlier arming.
void fail_next(std::string_view operation, int error, int count = 1);

// Disarms every operation.
void clear();

// Called by the I/O functions before doing `operation`: the errno to fail
// with (using up one armed failure), or 0 to go ahead.
int take(std::string_view operation);

// Disarms every operation when it goes; for tests.
class ClearOnExit {
 public:
  ClearOnExit() = default;
  ~ClearOnExit() { clear(); }
  ClearOnExit(const ClearOnExit&) = delete;
  ClearOnExit& operator=(const ClearOnExit&) = delete;
};

}  // namespace tessaly::platform::faults
