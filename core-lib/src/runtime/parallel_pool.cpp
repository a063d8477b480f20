#include "core-lib/src/runtime/parallel_pool.h"

#include <algorithm>

namespace tessaly::runtime {

ParallelPool::ParallelPool(std::size_t threads) {
  if (threads == 0) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    threads = cores - 1;
  }
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { worker_loop(); });
}

ParallelPool::~ParallelPool() {
  std::lock_guard run(run_mu_);
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void ParallelPool::work_on(Job& job) {
  for (;;) {
    const std::size_t start = job.next.fetch_add(job.chunk, std::memory_order_relaxed);
    if (start >= job.n) return;
    const std::size_t end = std::min(job.n, start + job.chunk);
    for (std::size_t i = start; i < end; ++i) {
      try {
        (*job.fn)(i);
      } catch (...) {
        std::lock_guard lock(mu_);
        if (!job.error) job.error = std::current_exception();
      }
    }
  }
}

void ParallelPool::worker_loop() {
  std::uint64_t seen = 0;
  for (;;) {
    Job* job = nullptr;
    {
      std::unique_lock lock(mu_);
      wake_.wait(lock, [&] { return stopping_ || (job_ && generation_ != seen); });
      if (stopping_) return;
      seen = generation_;
      job = job_;
      ++job->working;
    }
    work_on(*job);
    {
      std::lock_guard lock(mu_);
      --job->working;
    }
    done_.notify_all();
  }
}

void ParallelPool::for_each_index(std::size_t n, const std::function<void(std::size_t)>& fn) {
  if (n == 0) return;
  std::lock_guard run(run_mu_);
  Job job;
  job.n = n;
  job.fn = &fn;
  // Small chunks balance uneven items (a long transcript beside short
  // captions); enough of them keep the shared counter from being contended.
  job.chunk = std::clamp<std::size_t>(n / (parallelism() * 16), 1, 64);
  {
    std::lock_guard lock(mu_);
    job_ = &job;
    ++generation_;
  }
  wake_.notify_all();
  work_on(job);
  std::unique_lock lock(mu_);
  // Every item is claimed; wait for the workers still finishing theirs, then
  // take the job away so no late waker picks it up.
  job_ = nullptr;
  done_.wait(lock, [&] { return job.working == 0; });
  if (job.error) std::rethrow_exception(job.error);
}

ParallelPool& shared_parallel_pool() {
  static ParallelPool pool;
  return pool;
}

}  // namespace tessaly::runtime
