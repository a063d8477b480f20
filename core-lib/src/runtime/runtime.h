// The engine's asynchronous runtime: one Boost.Asio io_context run by a few
// worker threads, and a bounded pool of threads for blocking work.
//
// Code outside the runtime and the HTTP layer sees this small interface only:
// post work to the workers, hand blocking work to the pool. The io_context
// itself is reachable for the few source files that include Asio.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "core-lib/src/runtime/blocking_pool.h"

namespace boost::asio {
class io_context;
}  // namespace boost::asio

namespace tessaly::runtime {

// What kind of runtime the calling thread works for.
enum class RuntimeKind {
  none,            // a plain thread, or a worker that stepped out for blocking work
  current_thread,  // the only worker of a one-thread runtime
  multi_thread,    // one of several workers
};

struct RuntimeOptions {
  std::size_t worker_threads = 4;
  BlockingPoolOptions blocking;
};

class Runtime {
 public:
  // Starts the worker threads at once.
  explicit Runtime(RuntimeOptions options = {});
  // Stops (see stop()).
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Stops the io_context, joins the workers, then shuts the blocking pool
  // (queued jobs are dropped, running ones awaited). Work still pending on
  // the io_context is destroyed with it. Safe to call more than once, but not
  // from one of the runtime's own threads.
  void stop();

  RuntimeKind kind() const;
  std::size_t worker_threads() const;

  // Runs `fn` on a worker thread.
  void post(std::function<void()> fn);

  BlockingPool& blocking_pool();

  // For the runtime and HTTP sources only.
  boost::asio::io_context& io();

  // The runtime the calling thread is a worker of, or nullptr (a plain
  // thread, a pool thread, or a worker inside a BlockingSection).
  static Runtime* current();

  // Called by BlockingSection on one of this runtime's workers: the calling
  // thread is about to block, so it leaves the runtime and another thread
  // takes up its share of the io_context until return_worker().
  void lend_worker();
  void return_worker();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tessaly::runtime
