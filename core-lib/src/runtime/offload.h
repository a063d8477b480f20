// Asynchronous forms of the blocking bridge, for the Asio sources of the
// runtime and the HTTP layer: hand blocking work to the pool and await it
// (with a deadline), and drive an awaitable from synchronous code.
#pragma once

#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

#include "core-lib/src/runtime/asio.h"
#include "core-lib/src/runtime/blocking.h"
#include "core/src/error.h"

namespace tessaly::runtime {

// The blocking pool refused work: its queue is full or it is shut down.
class PoolFull : public Error {
 public:
  PoolFull() : Error("the blocking pool is full") {}
};

namespace detail {

template <class T>
struct OffloadState {
  explicit OffloadState(const asio::any_io_executor& ex) : wake(ex) {}
  std::mutex mu;
  bool done = false;         // guarded by mu
  std::optional<T> value;    // guarded by mu
  std::exception_ptr error;  // guarded by mu
  // Waited on by the awaiting coroutine, cancelled (on the same executor)
  // when the work is done.
  asio::steady_timer wake;
};

}  // namespace detail

// Runs `work` on `pool` and resumes the awaiting coroutine when the work has
// finished or `deadline` has passed, whichever comes first; when both are
// ready at the same moment, the finished work wins. Returns the work's result
// or rethrows its exception; returns nullopt when the deadline came first, in
// which case the work runs on to its end on its pool thread and its result
// is dropped. Throws PoolFull when the pool refuses the work.
//
// The awaiting coroutine must run on a strand (or a one-thread io_context):
// the wake-up is posted to its executor and must not race the wait.
template <class F, class T = std::invoke_result_t<F&>>
awaitable<std::optional<T>> offload_until(BlockingPool& pool, F work,
                                          std::chrono::steady_clock::time_point deadline) {
  auto st = std::make_shared<detail::OffloadState<T>>(co_await asio::this_coro::executor);
  st->wake.expires_at(deadline);
  const bool queued = pool.try_submit([st, work = std::move(work)]() mutable {
    std::optional<T> value;
    std::exception_ptr error;
    try {
      value.emplace(work());
    } catch (...) {
      error = std::current_exception();
    }
    {
      std::lock_guard lock(st->mu);
      st->done = true;
      st->value = std::move(value);
      st->error = error;
    }
    asio::post(st->wake.get_executor(), [st] { st->wake.cancel(); });
  });
  if (!queued) throw PoolFull();
  error_code ec;
  co_await st->wake.async_wait(asio::redirect_error(use_awaitable, ec));
  std::lock_guard lock(st->mu);
  if (!st->done) co_return std::nullopt;
  if (st->error) std::rethrow_exception(st->error);
  co_return std::move(st->value);
}

// offload_until without a deadline.
template <class F, class T = std::invoke_result_t<F&>>
awaitable<T> offload(BlockingPool& pool, F work) {
  auto result =
      co_await offload_until(pool, std::move(work), std::chrono::steady_clock::time_point::max());
  co_return std::move(*result);
}

// Starts `aw` on `rt` and waits on the calling thread for it to finish,
// returning its value or rethrowing its exception. On one of the runtime's
// workers the thread steps out meanwhile (BlockingSection), so the awaitable
// and every other task keep running. The runtime must be running.
template <class T>
T block_on(Runtime& rt, awaitable<T> aw) {
  auto done = asio::co_spawn(rt.io(), std::move(aw), asio::use_future);
  BlockingSection section;
  return done.get();
}

}  // namespace tessaly::runtime
