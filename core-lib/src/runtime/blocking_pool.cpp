#include "core-lib/src/runtime/blocking_pool.h"

#include "core-lib/src/runtime/task_guard.h"

namespace tessaly::runtime {

BlockingPool::BlockingPool(BlockingPoolOptions options) : options_(options) {}

BlockingPool::~BlockingPool() {
  shutdown();
}

bool BlockingPool::try_submit(std::function<void()> job) {
  std::unique_lock lock(mu_);
  if (stopping_ || queue_.size() >= options_.max_queued) return false;
  queue_.push_back(std::move(job));
  // Only start a thread when every existing one is busy; an idle thread
  // will take the job as soon as it is notified.
  if (idle_ < queue_.size() && threads_.size() < options_.max_threads) {
    threads_.emplace_back([this] { worker_loop(); });
  }
  lock.unlock();
  work_ready_.notify_one();
  return true;
}

void BlockingPool::worker_loop() {
  std::unique_lock lock(mu_);
  for (;;) {
    ++idle_;
    work_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (stopping_) return;
    auto job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    run_logging_failure("blocking pool", job);
    // Release what the job captured before taking the lock again: its
    // destructors may post completions or give back permits.
    job = nullptr;
    lock.lock();
  }
}

void BlockingPool::shutdown() {
  std::vector<std::thread> threads;
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
    threads.swap(threads_);
    dropped.swap(queue_);
  }
  work_ready_.notify_all();
  for (auto& t : threads) t.join();
  // `dropped` goes here, outside the lock.
}

std::size_t BlockingPool::thread_count() const {
  std::lock_guard lock(mu_);
  return threads_.size();
}

std::size_t BlockingPool::queued() const {
  std::lock_guard lock(mu_);
  return queue_.size();
}

}  // namespace tessaly::runtime
