// A counting semaphore for coroutines, with a deadline on each wait. Waiters
// are served in arrival order; a waiting coroutine holds no thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "core-lib/src/runtime/asio.h"

namespace tessaly::runtime {

class AsyncSemaphore;

// One permit; given back when the object goes, from any thread. It keeps
// its semaphore alive. Move-only.
class Permit {
 public:
  explicit Permit(std::shared_ptr<AsyncSemaphore> owner) : owner_(std::move(owner)) {}
  Permit(Permit&&) noexcept = default;
  Permit& operator=(Permit&& other) noexcept;
  Permit(const Permit&) = delete;
  Permit& operator=(const Permit&) = delete;
  ~Permit();

 private:
  std::shared_ptr<AsyncSemaphore> owner_;
};

// Always held by a shared_ptr (create()), since permits keep it alive.
class AsyncSemaphore : public std::enable_shared_from_this<AsyncSemaphore> {
 public:
  static std::shared_ptr<AsyncSemaphore> create(std::size_t permits);
  AsyncSemaphore(const AsyncSemaphore&) = delete;
  AsyncSemaphore& operator=(const AsyncSemaphore&) = delete;

  // Waits for a permit until `deadline`; nullopt when the deadline came
  // first. A permit handed over at the same moment as the deadline wins.
  // The awaiting coroutine must run on a strand (or a one-thread
  // io_context).
  awaitable<std::optional<Permit>> acquire_until(std::chrono::steady_clock::time_point deadline);

  std::size_t available() const;
  std::size_t waiting() const;

 private:
  friend class Permit;
  struct Waiter;
  explicit AsyncSemaphore(std::size_t permits) : available_(permits) {}
  void release();

  mutable std::mutex mu_;
  std::size_t available_;                        // guarded by mu_
  std::deque<std::shared_ptr<Waiter>> waiters_;  // guarded by mu_
};

}  // namespace tessaly::runtime
