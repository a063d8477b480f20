#include "core-lib/src/runtime/async_semaphore.h"

#include <algorithm>

namespace tessaly::runtime {

struct AsyncSemaphore::Waiter {
  explicit Waiter(const asio::any_io_executor& ex) : wake(ex) {}
  asio::steady_timer wake;  // used on the waiter's executor only
  bool granted = false;     // guarded by the semaphore's mu_
};

Permit& Permit::operator=(Permit&& other) noexcept {
  if (this != &other) {
    if (owner_) owner_->release();
    owner_ = std::move(other.owner_);
    other.owner_ = nullptr;
  }
  return *this;
}

Permit::~Permit() {
  if (owner_) owner_->release();
}

std::shared_ptr<AsyncSemaphore> AsyncSemaphore::create(std::size_t permits) {
  return std::shared_ptr<AsyncSemaphore>(new AsyncSemaphore(permits));
}

awaitable<std::optional<Permit>> AsyncSemaphore::acquire_until(
    std::chrono::steady_clock::time_point deadline) {
  auto waiter = std::make_shared<Waiter>(co_await asio::this_coro::executor);
  waiter->wake.expires_at(deadline);
  {
    std::lock_guard lock(mu_);
    // Nobody overtakes a waiter already in line.
    if (available_ > 0 && waiters_.empty()) {
      --available_;
      co_return Permit(shared_from_this());
    }
    waiters_.push_back(waiter);
  }
  error_code ec;
  co_await waiter->wake.async_wait(asio::redirect_error(use_awaitable, ec));
  std::lock_guard lock(mu_);
  if (waiter->granted) co_return Permit(shared_from_this());
  waiters_.erase(std::find(waiters_.begin(), waiters_.end(), waiter));
  co_return std::nullopt;
}

void AsyncSemaphore::release() {
  std::shared_ptr<Waiter> next;
  {
    std::lock_guard lock(mu_);
    if (waiters_.empty()) {
      ++available_;
      return;
    }
    // Hand the permit straight to the first waiter, so a newcomer cannot
    // take it between the release and the waiter's wake-up.
    next = std::move(waiters_.front());
    waiters_.pop_front();
    next->granted = true;
  }
  asio::post(next->wake.get_executor(), [next] { next->wake.cancel(); });
}

std::size_t AsyncSemaphore::available() const {
  std::lock_guard lock(mu_);
  return available_;
}

std::size_t AsyncSemaphore::waiting() const {
  std::lock_guard lock(mu_);
  return waiters_.size();
}

}  // namespace tessaly::runtime
