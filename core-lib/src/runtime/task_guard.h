// Runs a task on a thread that must outlive the task's failures: the
// runtime's workers and the blocking pool's threads.
#pragma once

#include <string_view>

#include "core/src/error.h"
#include "core/src/log.h"

namespace tessaly::runtime {

// Runs `task`; an exception that escapes it is logged as "{who}: a task
// failed: ..." and dropped. Tasks report their own errors; this is the last
// line, so one faulty task cannot take a thread down.
template <class F>
void run_logging_failure(std::string_view who, F&& task) noexcept {
  try {
    task();
  } catch (const std::exception& e) {
    log::get("tessaly::runtime")->error("{}: a task failed: {}", who, describe(e));
  } catch (...) {
    log::get("tessaly::runtime")->error("{}: a task failed with an unknown exception", who);
  }
}

}  // namespace tessaly::runtime
