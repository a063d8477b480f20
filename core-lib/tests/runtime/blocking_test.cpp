#include "core-lib/src/runtime/blocking.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core-lib/src/runtime/async_semaphore.h"
#include "core-lib/src/runtime/offload.h"
#include "core/src/clock.h"
#include "runtime_test_support.h"

namespace tessaly::runtime {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::Gate;
using testing::get_soon;
using testing::on_worker;
using testing::workers;

// ---- run_blocking

TEST(RunBlocking, OnAPlainThreadRunsInlineAndPassesResultsAndErrorsThrough) {
  const auto caller = std::this_thread::get_id();
  EXPECT_EQ(run_blocking([&] { return std::this_thread::get_id(); }), caller);
  EXPECT_EQ(run_blocking([] { return std::string("done"); }), "done");
  EXPECT_THROW(run_blocking([]() -> int { throw std::runtime_error("disk full"); }),
               std::runtime_error);
}

TEST(RunBlocking, OnTheOnlyWorkerTheRuntimeKeepsRunningOtherTasks) {
  Runtime rt(workers(1));
  struct Seen {
    RuntimeKind inside, after;
    int value;
  };
  auto seen = on_worker(rt, [&] {
    Seen s{};
    s.value = run_blocking([&] {
      s.inside = current_runtime_kind();
      // Without a stand-in worker this task could never run: the only worker
      // is the one waiting for it.
      std::promise<int> other;
      auto answer = other.get_future();
      rt.post([&] { other.set_value(41); });
      return get_soon(answer) + 1;
    });
    s.after = current_runtime_kind();
    return s;
  });
  EXPECT_EQ(seen.value, 42);
  EXPECT_EQ(seen.inside, RuntimeKind::none);  // the thread left the runtime meanwhile
  EXPECT_EQ(seen.after, RuntimeKind::current_thread);
}

TEST(RunBlocking, ManyWorkersBlockedAtOnceStillLeaveTheRuntimeRunning) {
  Runtime rt(workers(2));
  Gate gate;
  constexpr int kBlocked = 6;
  std::atomic<int> done{0};
  std::promise<void> all_done;
  for (int i = 0; i < kBlocked; ++i) {
    rt.post([&] {
      run_blocking([&] { gate.wait(); });
      if (++done == kBlocked) all_done.set_value();
    });
  }
  rt.post([&] { gate.open(); });  // runs only if someone stands in for the blocked
  auto f = all_done.get_future();
  get_soon(f);
}

TEST(RunBlocking, AnErrorReachesTheCallerWithTheThreadBackInTheRuntime) {
  Runtime rt(workers(1));
  auto kind = on_worker(rt, [] {
    try {
      run_blocking([] { throw std::runtime_error("no such session"); });
    } catch (const std::runtime_error&) {
    }
    return current_runtime_kind();
  });
  EXPECT_EQ(kind, RuntimeKind::current_thread);
}

// ---- block_on and offload

awaitable<int> after_a_timer(int value) {
  asio::steady_timer t(co_await asio::this_coro::executor, 1ms);
  co_await t.async_wait(use_awaitable);
  if (value < 0) throw std::runtime_error("negative");
  co_return value;
}

TEST(BlockOn, DrivesAnAwaitableFromAPlainThreadOrTheOnlyWorker) {
  Runtime rt(workers(1));
  EXPECT_EQ(block_on(rt, after_a_timer(7)), 7);
  EXPECT_THROW(block_on(rt, after_a_timer(-1)), std::runtime_error);
  // On the only worker the timer's completion needs a stand-in thread.
  EXPECT_EQ(on_worker(rt, [&] { return block_on(rt, after_a_timer(9)); }), 9);
}

// Runs `aw` on a strand of `rt` and returns a future of its value.
template <class T>
std::future<T> spawn(Runtime& rt, awaitable<T> aw) {
  return asio::co_spawn(asio::make_strand(rt.io()), std::move(aw), asio::use_future);
}

TEST(Offload, RunsWorkOnThePoolAndResumesWithItsResultOrError) {
  Runtime rt(workers(2));
  auto ok = spawn(
      rt, offload(rt.blocking_pool(), [] { return std::make_pair(current_runtime_kind(), 5); }));
  auto [kind, value] = get_soon(ok);
  EXPECT_EQ(kind, RuntimeKind::none);  // off the workers
  EXPECT_EQ(value, 5);

  auto failed = spawn(
      rt, offload(rt.blocking_pool(), []() -> int { throw std::runtime_error("index locked"); }));
  EXPECT_EQ(failed.wait_for(30s), std::future_status::ready);
  EXPECT_THROW(failed.get(), std::runtime_error);
}

TEST(Offload, ADeadlineEndsTheWaitButNotTheWork) {
  Runtime rt(workers(2));
  Gate gate;
  std::promise<void> work_finished;
  auto waited = spawn(rt, offload_until(
                              rt.blocking_pool(),
                              [&] {
                                gate.wait();
                                work_finished.set_value();
                                return 1;
                              },
                              std::chrono::steady_clock::now() + 20ms));
  EXPECT_EQ(get_soon(waited), std::nullopt);
  gate.open();
  auto finished = work_finished.get_future();
  get_soon(finished);

  auto in_time =
      spawn(rt, offload_until(
                    rt.blocking_pool(), [] { return 2; }, std::chrono::steady_clock::now() + 30s));
  EXPECT_EQ(get_soon(in_time), 2);
}

TEST(Offload, AFullPoolIsReported) {
  Runtime rt({.worker_threads = 1, .blocking = {.max_threads = 1, .max_queued = 0}});
  auto refused = spawn(rt, offload(rt.blocking_pool(), [] { return 1; }));
  EXPECT_EQ(refused.wait_for(30s), std::future_status::ready);
  EXPECT_THROW(refused.get(), PoolFull);
}

// ---- AsyncSemaphore

TEST(AsyncSemaphore, ServesWaitersInArrivalOrderAndGivesUpAtTheDeadline) {
  Runtime rt(workers(2));
  auto sem = AsyncSemaphore::create(1);
  const auto far = std::chrono::steady_clock::now() + 60s;
  auto first_wait = spawn(rt, sem->acquire_until(far));
  auto first = get_soon(first_wait);
  ASSERT_TRUE(first);
  EXPECT_EQ(sem->available(), 0u);

  std::mutex mu;
  std::vector<char> order;
  auto waiter = [&](char name) -> awaitable<bool> {
    auto permit = co_await sem->acquire_until(far);
    std::lock_guard lock(mu);
    order.push_back(name);
    co_return permit.has_value();  // the permit goes back as the coroutine ends
  };
  auto b = spawn(rt, waiter('b'));
  while (sem->waiting() < 1) std::this_thread::yield();
  auto c = spawn(rt, waiter('c'));
  while (sem->waiting() < 2) std::this_thread::yield();

  // A latecomer with a short deadline does not jump the queue.
  auto late = spawn(rt, sem->acquire_until(std::chrono::steady_clock::now() + 20ms));
  EXPECT_FALSE(get_soon(late));
  EXPECT_EQ(sem->waiting(), 2u);  // it left the line

  first.reset();  // b, then c
  EXPECT_TRUE(get_soon(b));
  EXPECT_TRUE(get_soon(c));
  EXPECT_EQ(order, (std::vector<char>{'b', 'c'}));
  EXPECT_EQ(sem->available(), 1u);
}

// ---- cached_answer

TEST(CachedAnswer, ServesTheAnswerUntilItIsTtlOld) {
  ManualClock clock;
  ScopedClock use(clock);
  AnswerCache cache;
  int runs = 0;
  auto work = [&] { return json{{"run", ++runs}}; };
  const auto ttl = 1500ms;

  EXPECT_EQ(cached_answer(cache, ttl, work), (json{{"run", 1}}));
  clock.advance(ttl - 1ns);
  EXPECT_EQ(cached_answer(cache, ttl, work), (json{{"run", 1}}));
  clock.advance(1ns);  // exactly ttl old
  EXPECT_EQ(cached_answer(cache, ttl, work), (json{{"run", 2}}));

  forget_answer(cache);
  EXPECT_EQ(cached_answer(cache, ttl, work), (json{{"run", 3}}));
  forget_answer(cache);
  forget_answer(cache);  // forgetting an empty cache is fine
  EXPECT_EQ(cached_answer(cache, ttl, work), (json{{"run", 4}}));
}

TEST(CachedAnswer, AFailedComputationIsReportedAndNotCached) {
  ManualClock clock;
  ScopedClock use(clock);
  AnswerCache cache;
  int runs = 0;
  auto failing = [&]() -> json {
    ++runs;
    throw std::runtime_error("tmux is not running");
  };
  auto failed = cached_answer(cache, 1500ms, failing);
  EXPECT_EQ(failed["ok"], false);
  EXPECT_TRUE(failed["error"].get<std::string>().starts_with("the answer could not be made: "))
      << failed.dump();
  EXPECT_NE(failed["error"].get<std::string>().find("tmux is not running"), std::string::npos);
  cached_answer(cache, 1500ms, failing);
  EXPECT_EQ(runs, 2);  // the next call tried again

  // An answer that itself reports a failure is an answer like any other.
  const json own_error = {{"ok", false}, {"error", "no sessions"}};
  EXPECT_EQ(cached_answer(cache, 1500ms,
                          [&] {
                            ++runs;
                            return own_error;
                          }),
            own_error);
  EXPECT_EQ(cached_answer(cache, 1500ms,
                          [&] {
                            ++runs;
                            return json();
                          }),
            own_error);
  EXPECT_EQ(runs, 3);
}

TEST(CachedAnswer, ConcurrentCallersOnAnEmptyCacheComputeOnce) {
  ManualClock clock;
  ScopedClock use(clock);
  AnswerCache cache;
  Gate gate;
  std::atomic<int> runs{0};
  std::promise<void> entered;
  auto first = std::async(std::launch::async, [&] {
    return cached_answer(cache, 1500ms, [&] {
      ++runs;
      entered.set_value();
      gate.wait();
      return json{{"sessions", 3}};
    });
  });
  entered.get_future().wait();
  auto second = std::async(std::launch::async, [&] {
    return cached_answer(cache, 1500ms, [&] {
      ++runs;
      return json{{"sessions", 99}};
    });
  });
  // Give the second caller a moment to queue behind the first.
  EXPECT_EQ(second.wait_for(10ms), std::future_status::timeout);
  gate.open();
  EXPECT_EQ(get_soon(first), (json{{"sessions", 3}}));
  EXPECT_EQ(get_soon(second), (json{{"sessions", 3}}));
  EXPECT_EQ(runs.load(), 1);
}

TEST(CachedAnswer, ForgetWaitsForAComputationInProgress) {
  AnswerCache cache;
  Gate gate;
  std::promise<void> entered;
  auto computing = std::async(std::launch::async, [&] {
    return cached_answer(cache, 1h, [&] {
      entered.set_value();
      gate.wait();
      return json("old");
    });
  });
  entered.get_future().wait();
  auto forgetting = std::async(std::launch::async, [&] { forget_answer(cache); });
  EXPECT_EQ(forgetting.wait_for(10ms), std::future_status::timeout);
  gate.open();
  get_soon(computing);
  get_soon(forgetting);
  // The forget came after the store, so the next call recomputes.
  EXPECT_EQ(cached_answer(cache, 1h, [] { return json("new"); }), json("new"));
}

}  // namespace
}  // namespace tessaly::runtime
