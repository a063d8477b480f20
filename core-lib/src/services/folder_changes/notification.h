// A wake-up for one waiting job. A notification given while nobody waits is
// kept, so the next wait ends at once; several such count as one. Any
// thread may notify; one job waits at a time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace tessaly::services::folder_changes {

class Notification {
 public:
  // Wakes the waiter, or keeps the notification for the next wait. A waiting
  // handler runs on this thread, after the lock is let go.
  void notify();

  // Calls `handler` once, when notified: at once on this thread when a
  // notification is kept, else on the notifying thread. A second wait before
  // the first ended replaces its handler, which is then never called.
  void async_wait(std::function<void()> handler);

  // Blocks until notified or `timeout` passes; true when notified.
  bool wait_for(std::chrono::milliseconds timeout);

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool pending_ = false;           // guarded by mu_
  std::function<void()> handler_;  // guarded by mu_
};

}  // namespace tessaly::services::folder_changes
