#include "core-lib/src/services/folder_changes/notification.h"

#include <utility>

namespace tessaly::services::folder_changes {

void Notification::notify() {
  std::function<void()> handler;
  {
    std::lock_guard lock(mu_);
    if (handler_) {
      handler = std::exchange(handler_, nullptr);
    } else {
      pending_ = true;
    }
  }
  cv_.notify_all();
  // Outside the lock: the handler may wait again at once.
  if (handler) handler();
}

void Notification::async_wait(std::function<void()> handler) {
  {
    std::lock_guard lock(mu_);
    if (!pending_) {
      handler_ = std::move(handler);
      return;
    }
    pending_ = false;
  }
  handler();
}

bool Notification::wait_for(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mu_);
  if (!cv_.wait_for(lock, timeout, [&] { return pending_; })) return false;
  pending_ = false;
  return true;
}

}  // namespace tessaly::services::folder_changes
