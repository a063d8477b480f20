#include "core-lib/src/runtime/parallel_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tessaly::runtime {
namespace {

TEST(ParallelPool, MapKeepsTheOrderOfItsInputForEverySize) {
  ParallelPool pool(3);
  for (std::size_t n : {0u, 1u, 7u, 1000u, 100000u}) {
    std::vector<int> in(n);
    for (std::size_t i = 0; i < n; ++i) in[i] = static_cast<int>(i);
    auto out = pool.map(in, [](int v) { return std::to_string(v * 2); });
    ASSERT_EQ(out.size(), n) << n;
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(out[i], std::to_string(i * 2)) << "n=" << n;
  }
}

TEST(ParallelPool, SpreadsWorkOverItsThreadsAndTheCaller) {
  ParallelPool pool(3);
  EXPECT_EQ(pool.parallelism(), 4u);
  std::mutex mu;
  std::set<std::thread::id> seen;
  std::atomic<int> waiting{0};
  // Each of the first four items waits until four threads hold one, which
  // only happens when the job really runs on four threads at once.
  pool.for_each_index(4, [&](std::size_t) {
    {
      std::lock_guard lock(mu);
      seen.insert(std::this_thread::get_id());
    }
    waiting.fetch_add(1);
    while (waiting.load() < 4) std::this_thread::yield();
  });
  EXPECT_EQ(seen.size(), 4u);
}

TEST(ParallelPool, RunsEveryItemAndRethrowsTheFirstFailure) {
  ParallelPool pool(2);
  std::atomic<int> ran{0};
  EXPECT_THROW(pool.for_each_index(500,
                                   [&](std::size_t i) {
                                     ran.fetch_add(1);
                                     if (i % 100 == 7) throw std::runtime_error("bad item");
                                   }),
               std::runtime_error);
  EXPECT_EQ(ran.load(), 500);
  // The pool is still usable after a failed job.
  auto out = pool.map(std::vector<int>{1, 2, 3}, [](int v) { return v + 1; });
  EXPECT_EQ(out, (std::vector<int>{2, 3, 4}));
}

TEST(ParallelPool, JobsOfSeveralCallersEachGetAllTheirResults) {
  ParallelPool pool(2);
  std::vector<std::thread> callers;
  std::atomic<int> good{0};
  for (int c = 0; c < 4; ++c) {
    callers.emplace_back([&, c] {
      std::vector<int> in(5000, c);
      auto out = pool.map(in, [](int v) { return v * 10; });
      bool ok = out.size() == 5000;
      for (int v : out) ok = ok && v == c * 10;
      if (ok) good.fetch_add(1);
    });
  }
  for (auto& t : callers) t.join();
  EXPECT_EQ(good.load(), 4);
}

}  // namespace
}  // namespace tessaly::runtime
