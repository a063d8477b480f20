#include "core-lib/src/runtime/shutdown_signals.h"

#include "platform/src/shutdown_signals.h"

namespace tessaly::runtime {

ShutdownSignals::ShutdownSignals(const asio::any_io_executor& executor) : signals_(executor) {
  for (const auto& s : platform::console_close_signals()) {
    error_code ignored;
    signals_.add(s.signal_number, ignored);
  }
  error_code ec;
  signals_.add(platform::console_interrupt_signal().signal_number, ec);
  interrupt_failed_ = static_cast<bool>(ec);
}

awaitable<std::optional<std::string>> ShutdownSignals::wait() {
  const platform::ConsoleSignal interrupt = platform::console_interrupt_signal();
  if (interrupt_failed_) co_return std::string(interrupt.name);
  if (cancelled_) co_return std::nullopt;
  error_code ec;
  const int number = co_await signals_.async_wait(asio::redirect_error(use_awaitable, ec));
  if (ec) co_return std::nullopt;
  if (number == interrupt.signal_number) co_return std::string(interrupt.name);
  for (const auto& s : platform::console_close_signals()) {
    if (s.signal_number == number) co_return std::string(s.name);
  }
  co_return std::string(interrupt.name);  // not reached: only these were added
}

void ShutdownSignals::cancel() {
  cancelled_ = true;
  // The signal set is not safe to touch from other threads: cancel on its
  // own executor.
  asio::post(signals_.get_executor(), [self = shared_from_this()] { self->signals_.cancel(); });
}

awaitable<std::string> wait_for_shutdown_signal() {
  auto signals = std::make_shared<ShutdownSignals>(co_await asio::this_coro::executor);
  auto name = co_await signals->wait();
  co_return name.value_or(std::string(platform::console_interrupt_signal().name));
}

}  // namespace tessaly::runtime
