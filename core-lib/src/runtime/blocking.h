// The bridge between the asynchronous runtime and blocking work.
//
// run_blocking runs slow synchronous work (file I/O, child processes, the
// registry index) on the calling thread; when that thread is a runtime
// worker, another thread stands in for it meanwhile, so the other tasks keep
// running. cached_answer serves a computed JSON answer to frequent pollers
// and recomputes it at most once per time to live.
//
// The asynchronous forms (hand work to the pool and await it, drive an
// awaitable from synchronous code) are in offload.h, for Asio sources only.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <utility>

#include "core-lib/src/runtime/runtime.h"

namespace tessaly::runtime {

// The kind of runtime the calling thread works for; never fails.
RuntimeKind current_runtime_kind();

// True only on a worker of a multi-thread runtime.
bool on_multi_thread_runtime();

// While it lives on a runtime worker thread, that thread counts as stepped
// out: another thread runs the io_context's tasks in its place, and
// Runtime::current() answers nullptr. On any other thread it does nothing.
class BlockingSection {
 public:
  BlockingSection();
  ~BlockingSection();
  BlockingSection(const BlockingSection&) = delete;
  BlockingSection& operator=(const BlockingSection&) = delete;

 private:
  Runtime* runtime_;
};

// Runs `work` once on the calling thread and returns its result unchanged;
// an exception it throws reaches the caller after the thread is back in the
// runtime. Applies no timeout.
template <class F>
decltype(auto) run_blocking(F&& work) {
  BlockingSection section;
  return std::forward<F>(work)();
}

// A process-wide cache of one computed answer for a polled route. Callers
// are served one at a time, in arrival order, so concurrent callers of an
// empty cache compute the answer once.
class AnswerCache {
 public:
  AnswerCache();
  ~AnswerCache();
  AnswerCache(const AnswerCache&) = delete;
  AnswerCache& operator=(const AnswerCache&) = delete;

 private:
  friend nlohmann::json cached_answer(AnswerCache&, std::chrono::nanoseconds,
                                      const std::function<nlohmann::json()>&);
  friend void forget_answer(AnswerCache&);
  class Turn;

  // A first-come, first-served lock: a ticket per caller.
  std::mutex mu_;
  std::condition_variable turn_changed_;
  std::uint64_t next_ticket_ = 0;  // guarded by mu_
  std::uint64_t serving_ = 0;      // guarded by mu_

  // Guarded by holding the turn.
  std::chrono::steady_clock::time_point computed_at_;
  std::shared_ptr<const nlohmann::json> answer_;
};

// The cached answer when it is younger than `ttl` (by tessaly::clock()'s
// monotonic time); otherwise runs `work` (through run_blocking), stores and
// returns its answer. When `work` throws, returns {"ok": false, "error": "the
// answer could not be made: ..."} and keeps what the cache held. Holds the
// cache's turn while `work` runs.
nlohmann::json cached_answer(AnswerCache& cache, std::chrono::nanoseconds ttl,
                             const std::function<nlohmann::json()>& work);

// Empties the cache, after any computation in progress has finished.
void forget_answer(AnswerCache& cache);

}  // namespace tessaly::runtime
