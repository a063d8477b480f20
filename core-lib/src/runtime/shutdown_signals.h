// Listening for the console control events (interrupt, close, shutdown) on
// the runtime. While a ShutdownSignals lives, those signals are taken by it;
// once it is gone they have their default effect again, so a second Ctrl+C
// during the shutdown steps ends the process at once.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "core-lib/src/runtime/asio.h"

namespace tessaly::runtime {

class ShutdownSignals : public std::enable_shared_from_this<ShutdownSignals> {
 public:
  // Sets up the listeners: close and shutdown first (one that cannot be set
  // up is left out without a message), then the interrupt. Once the
  // constructor returns, the listeners are in place.
  explicit ShutdownSignals(const asio::any_io_executor& executor);

  // The name of the first event ("CTRL_C", "CTRL_CLOSE", "CTRL_SHUTDOWN");
  // "CTRL_C" at once when the interrupt listener could not be set up. None
  // when cancel() came first. One waiter at a time.
  awaitable<std::optional<std::string>> wait();

  // Ends a wait in progress (or the next one) with none. Any thread; the
  // object must be held by a shared_ptr, and the waiting coroutine must run
  // on `executor` being a strand (or a one-thread io_context), so the
  // cancellation cannot slip in between the check and the wait.
  void cancel();

 private:
  asio::signal_set signals_;
  bool interrupt_failed_ = false;
  std::atomic<bool> cancelled_{false};
};

// One ShutdownSignals for one wait: the name of the first event.
awaitable<std::string> wait_for_shutdown_signal();

}  // namespace tessaly::runtime
