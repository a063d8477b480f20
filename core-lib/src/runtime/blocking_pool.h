// A bounded pool of threads for work that blocks: file I/O, child processes,
// SQLite, request handlers. The io_context's threads must never block, so such
// work is handed here and its result posted back.
//
// Threads start on demand, up to `max_threads`, and then stay. At most
// `max_queued` jobs wait for a thread; beyond that try_submit refuses, so a
// burst cannot grow the queue without limit.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tessaly::runtime {

struct BlockingPoolOptions {
  std::size_t max_threads = 128;
  std::size_t max_queued = 1024;
};

class BlockingPool {
 public:
  explicit BlockingPool(BlockingPoolOptions options = {});
  // Shuts down (see shutdown()).
  ~BlockingPool();
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  // Queues `job` to run once on a pool thread. Returns false, without running
  // or keeping the job, when the queue is full or the pool is shut down. The
  // job is destroyed on the pool thread right after it ran, so whatever it
  // captured is released then. An exception that leaves a job is logged and
  // dropped: a job reports its own errors.
  bool try_submit(std::function<void()> job);

  // Stops taking jobs, drops those still queued (unrun) and waits for the
  // running ones to return. Safe to call more than once.
  void shutdown();

  // Threads started so far, and jobs waiting for one.
  std::size_t thread_count() const;
  std::size_t queued() const;

 private:
  void worker_loop();

  const BlockingPoolOptions options_;
  mutable std::mutex mu_;
  std::condition_variable work_ready_;
  std::deque<std::function<void()>> queue_;  // guarded by mu_
  std::vector<std::thread> threads_;         // guarded by mu_
  std::size_t idle_ = 0;                     // guarded by mu_
  bool stopping_ = false;                    // guarded by mu_
};

}  // namespace tessaly::runtime
