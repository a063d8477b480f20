// Helpers shared by the runtime, blocking-bridge and request-layer tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <source_location>

#include "core-lib/src/runtime/runtime.h"

namespace tessaly::runtime::testing {

// A gate that work waits at until the test opens it.
class Gate {
 public:
  void open() {
    {
      std::lock_guard lock(mu_);
      open_ = true;
    }
    cv_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return open_; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool open_ = false;
};

inline RuntimeOptions workers(std::size_t n) {
  RuntimeOptions o;
  o.worker_threads = n;
  return o;
}

// Stops the test program at once after a hang: the hung work may still use
// the test's locals, and unwinding or joining would wait for it forever.
[[noreturn]] inline void stop_after_hang(const std::source_location& where) {
  std::fflush(stdout);
  std::fprintf(stderr,
               "%s:%u: Failure\nit hung: the awaited work did not finish in time; stopping the "
               "test program\n",
               where.file_name(), static_cast<unsigned>(where.line()));
  std::fflush(stderr);
  std::_Exit(1);
}

// Waits for a future the test expects to complete. The long limit guards
// against a hang; it is not a timing. A hang fails the test and ends the
// program there and then, instead of blocking until ctest's timeout.
template <class T>
T get_soon(std::future<T>& f, std::chrono::milliseconds limit = std::chrono::seconds(30),
           std::source_location where = std::source_location::current()) {
  if (f.wait_for(limit) != std::future_status::ready) stop_after_hang(where);
  return f.get();
}

// Runs `fn` on one of the runtime's workers and returns what it returned.
template <class F>
auto on_worker(Runtime& rt, F fn, std::source_location where = std::source_location::current()) {
  auto task = std::make_shared<std::packaged_task<decltype(fn())()>>(std::move(fn));
  auto result = task->get_future();
  rt.post([task] { (*task)(); });
  return get_soon(result, std::chrono::seconds(30), where);
}

}  // namespace tessaly::runtime::testing
