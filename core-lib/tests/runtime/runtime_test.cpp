#include "core-lib/src/runtime/runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "core-lib/src/runtime/blocking.h"
#include "core-lib/src/runtime/blocking_pool.h"
#include "runtime_test_support.h"

namespace tessaly::runtime {
namespace {

using namespace std::chrono_literals;
using testing::Gate;
using testing::get_soon;
using testing::on_worker;
using testing::workers;

TEST(Runtime, TellsWhichKindOfRuntimeAThreadWorksFor) {
  EXPECT_EQ(current_runtime_kind(), RuntimeKind::none);
  EXPECT_FALSE(on_multi_thread_runtime());

  Runtime single(workers(1));
  EXPECT_EQ(on_worker(single, [] { return current_runtime_kind(); }), RuntimeKind::current_thread);
  EXPECT_FALSE(on_worker(single, [] { return on_multi_thread_runtime(); }));

  Runtime multi(workers(3));
  EXPECT_EQ(on_worker(multi, [] { return current_runtime_kind(); }), RuntimeKind::multi_thread);
  EXPECT_TRUE(on_worker(multi, [] { return on_multi_thread_runtime(); }));

  // Blocking-pool threads are not workers.
  std::promise<RuntimeKind> kind;
  ASSERT_TRUE(multi.blocking_pool().try_submit([&] { kind.set_value(current_runtime_kind()); }));
  EXPECT_EQ(kind.get_future().get(), RuntimeKind::none);
}

TEST(Runtime, ATaskThatThrowsDoesNotStopItsWorker) {
  Runtime rt(workers(1));
  rt.post([] { throw std::runtime_error("boom"); });
  EXPECT_EQ(on_worker(rt, [] { return 7; }), 7);
}

TEST(Runtime, StopReturnsWithTasksStillQueued) {
  Runtime rt(workers(1));
  Gate gate;
  std::promise<void> started;
  rt.post([&] {
    started.set_value();
    gate.wait();
  });
  started.get_future().wait();
  std::atomic<bool> ran{false};
  rt.post([&] { ran = true; });
  gate.open();
  // A stop that waited for the queue, or for itself, would hang here.
  auto stopped = std::async(std::launch::async, [&] {
    rt.stop();
    rt.stop();  // twice is fine
  });
  get_soon(stopped);
  // `ran` may be either: queued work is dropped, not awaited.
}

// A hang ends the test program with a failure at once; it does not block
// until ctest's timeout.
TEST(RuntimeTestSupport, AHangFailsPromptly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::promise<int> never;
        auto f = never.get_future();
        get_soon(f, 10ms);
      },
      ::testing::ExitedWithCode(1), "runtime_test.cpp:[0-9]+: Failure\nit hung");
}

TEST(BlockingPool, RefusesJobsBeyondItsQueue) {
  BlockingPool pool({.max_threads = 1, .max_queued = 2});
  Gate gate;
  std::promise<void> started;
  std::atomic<int> ran{0};
  ASSERT_TRUE(pool.try_submit([&] {
    started.set_value();
    gate.wait();
    ++ran;
  }));
  started.get_future().wait();  // the one thread is busy; the queue is empty
  EXPECT_TRUE(pool.try_submit([&] { ++ran; }));
  EXPECT_TRUE(pool.try_submit([&] { ++ran; }));
  EXPECT_FALSE(pool.try_submit([&] { ++ran; }));
  EXPECT_EQ(pool.queued(), 2u);
  EXPECT_EQ(pool.thread_count(), 1u);
  gate.open();

  std::promise<void> last;
  while (!pool.try_submit([&] { last.set_value(); })) std::this_thread::yield();
  last.get_future().wait();
  EXPECT_EQ(ran.load(), 3);
  pool.shutdown();
  EXPECT_FALSE(pool.try_submit([] {}));
}

TEST(BlockingPool, StartsThreadsUpToItsLimitAndQueuesTheRest) {
  BlockingPool pool({.max_threads = 3, .max_queued = 16});
  Gate gate;
  std::atomic<int> running{0}, ran{0};
  std::promise<void> three_running;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(pool.try_submit([&] {
      if (++running == 3) three_running.set_value();
      gate.wait();
      ++ran;
    }));
  }
  three_running.get_future().wait();
  EXPECT_EQ(pool.thread_count(), 3u);
  EXPECT_EQ(pool.queued(), 2u);
  gate.open();
  pool.shutdown();  // the queued two may be dropped; the running three finish
  EXPECT_GE(ran.load(), 3);
  EXPECT_EQ(running.load(), ran.load());
}

TEST(BlockingPool, AJobsCapturesAreReleasedOnceItRanAndFailuresStayInTheJob) {
  BlockingPool pool({.max_threads = 1, .max_queued = 8});
  auto token = std::make_shared<int>(1);
  std::weak_ptr<int> watch = token;
  ASSERT_TRUE(pool.try_submit([token = std::move(token)] { throw std::runtime_error("failed"); }));
  std::promise<bool> released;
  // One thread: this job runs after the first one has finished and gone.
  ASSERT_TRUE(pool.try_submit([&] { released.set_value(watch.expired()); }));
  EXPECT_TRUE(released.get_future().get());
}

TEST(BlockingPool, ShutdownDropsQueuedJobsAndWaitsForRunningOnes) {
  BlockingPool pool({.max_threads = 1, .max_queued = 8});
  Gate gate;
  std::promise<void> started;
  std::atomic<bool> finished{false}, queued_ran{false};
  ASSERT_TRUE(pool.try_submit([&] {
    started.set_value();
    gate.wait();
    finished = true;
  }));
  started.get_future().wait();
  ASSERT_TRUE(pool.try_submit([&] { queued_ran = true; }));
  auto stopping = std::async(std::launch::async, [&] { pool.shutdown(); });
  EXPECT_EQ(stopping.wait_for(20ms), std::future_status::timeout);  // waits for the running job
  gate.open();
  stopping.get();
  EXPECT_TRUE(finished);
  EXPECT_FALSE(queued_ran);
}

}  // namespace
}  // namespace tessaly::runtime
