// A data-parallel pool for bulk work that is all CPU: one thread per logical
// processor maps a function over a list and hands the results back in the
// order of the list. The calling thread takes part and waits until every item
// is done, so the pool suits blocking code (a rebuild on a blocking worker),
// never an io_context thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

namespace tessaly::runtime {

class ParallelPool {
 public:
  // `threads` workers besides the caller; 0 gives one per logical processor
  // less the caller's own.
  explicit ParallelPool(std::size_t threads = 0);
  // Waits for the job in progress, then joins the workers.
  ~ParallelPool();
  ParallelPool(const ParallelPool&) = delete;
  ParallelPool& operator=(const ParallelPool&) = delete;

  // Threads that work on a job, the caller's included.
  std::size_t parallelism() const { return threads_.size() + 1; }

  // Runs `fn(i)` once for each i in [0, n), spread over the workers and the
  // calling thread, and returns when all have returned. Jobs from several
  // callers run one after another. When calls throw, the remaining items
  // still run and the first exception is rethrown here.
  void for_each_index(std::size_t n, const std::function<void(std::size_t)>& fn);

  // fn applied to every item; the results in the order of `items`.
  template <class T, class F>
  auto map(const std::vector<T>& items, F&& fn) {
    using R = std::invoke_result_t<F&, const T&>;
    std::vector<std::optional<R>> slots(items.size());
    for_each_index(items.size(), [&](std::size_t i) { slots[i].emplace(fn(items[i])); });
    std::vector<R> out;
    out.reserve(items.size());
    for (auto& s : slots) out.push_back(std::move(*s));
    return out;
  }

 private:
  struct Job {
    std::size_t n = 0;
    std::size_t chunk = 1;
    const std::function<void(std::size_t)>* fn = nullptr;
    std::atomic<std::size_t> next{0};
    std::size_t working = 0;   // workers still on the job; guarded by mu_
    std::exception_ptr error;  // guarded by mu_
  };

  void worker_loop();
  void work_on(Job& job);

  std::mutex run_mu_;  // one job at a time
  std::mutex mu_;
  std::condition_variable wake_;
  std::condition_variable done_;
  Job* job_ = nullptr;            // guarded by mu_
  std::uint64_t generation_ = 0;  // guarded by mu_; a new job bumps it
  bool stopping_ = false;         // guarded by mu_
  std::vector<std::thread> threads_;
};

// The engine's one shared pool, made on first use with one thread per
// logical processor.
ParallelPool& shared_parallel_pool();

}  // namespace tessaly::runtime
