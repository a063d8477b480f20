// Helpers shared by the runtime, blocking-bridge and request-layer tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>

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

// Waits for a future the test expects to complete. The long limit guards
// against a hang; it is not a timing.
template <class T>
T get_soon(std::future<T>& f) {
  EXPECT_EQ(f.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "it hung";
  return f.get();
}

// Runs `fn` on one of the runtime's workers and returns what it returned.
template <class F>
auto on_worker(Runtime& rt, F fn) {
  auto task = std::make_shared<std::packaged_task<decltype(fn())()>>(std::move(fn));
  auto result = task->get_future();
  rt.post([task] { (*task)(); });
  return get_soon(result);
}

}  // namespace tessaly::runtime::testing
