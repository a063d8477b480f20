#include "core-lib/src/runtime/runtime.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core-lib/src/runtime/asio.h"
#include "core-lib/src/runtime/task_guard.h"

namespace tessaly::runtime {
namespace {

thread_local Runtime* t_current = nullptr;

// How often a lent thread checks whether the worker it stands in for is back.
constexpr auto kSpareCheck = std::chrono::milliseconds(20);

}  // namespace

struct Runtime::Impl {
  Runtime* owner;
  RuntimeOptions options;
  asio::io_context io;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guard;
  BlockingPool pool;
  std::vector<std::thread> workers;

  // Stand-in threads for workers that stepped out into a BlockingSection.
  std::mutex mu;
  std::condition_variable spare_wanted;
  std::vector<std::thread> spares;  // guarded by mu
  std::size_t stepped_out = 0;      // guarded by mu: workers inside a BlockingSection
  std::size_t serving = 0;          // guarded by mu: spares running the io_context
  std::size_t wake_tokens = 0;      // guarded by mu: spares asked for, not yet serving
  std::size_t parked = 0;           // guarded by mu: spares waiting to be asked
  bool stopping = false;            // guarded by mu

  Impl(Runtime* o, RuntimeOptions opts)
      // No concurrency hint: with a hint of one, Asio queues work posted from
      // a handler on that thread privately, where a stand-in could not reach
      // it while the worker is blocked.
      : owner(o), options(opts), pool(opts.blocking) {
    if (options.worker_threads == 0) options.worker_threads = 1;
  }

  void worker_loop() {
    t_current = owner;
    while (!io.stopped()) run_logging_failure("runtime", [&] { io.run(); });
    t_current = nullptr;
  }

  void spare_loop() {
    std::unique_lock lock(mu);
    for (;;) {
      ++parked;
      spare_wanted.wait(lock, [&] { return stopping || wake_tokens > 0; });
      --parked;
      if (stopping) return;
      --wake_tokens;
      ++serving;
      while (!stopping && serving <= stepped_out) {
        lock.unlock();
        t_current = owner;
        run_logging_failure("runtime", [&] { io.run_one_for(kSpareCheck); });
        t_current = nullptr;
        lock.lock();
      }
      --serving;
    }
  }
};

Runtime::Runtime(RuntimeOptions options) : impl_(std::make_unique<Impl>(this, options)) {
  impl_->guard.emplace(impl_->io.get_executor());
  for (std::size_t i = 0; i < impl_->options.worker_threads; ++i) {
    impl_->workers.emplace_back([this] { impl_->worker_loop(); });
  }
}

Runtime::~Runtime() {
  stop();
}

void Runtime::stop() {
  std::vector<std::thread> spares;
  {
    std::lock_guard lock(impl_->mu);
    if (impl_->stopping) return;
    impl_->stopping = true;
    spares.swap(impl_->spares);
  }
  impl_->spare_wanted.notify_all();
  impl_->guard.reset();
  impl_->io.stop();
  for (auto& t : impl_->workers) t.join();
  impl_->workers.clear();
  for (auto& t : spares) t.join();
  impl_->pool.shutdown();
}

RuntimeKind Runtime::kind() const {
  return impl_->options.worker_threads > 1 ? RuntimeKind::multi_thread
                                           : RuntimeKind::current_thread;
}

std::size_t Runtime::worker_threads() const {
  return impl_->options.worker_threads;
}

void Runtime::post(std::function<void()> fn) {
  asio::post(impl_->io, std::move(fn));
}

BlockingPool& Runtime::blocking_pool() {
  return impl_->pool;
}

asio::io_context& Runtime::io() {
  return impl_->io;
}

Runtime* Runtime::current() {
  return t_current;
}

void Runtime::lend_worker() {
  t_current = nullptr;  // the thread leaves the runtime for the duration
  std::lock_guard lock(impl_->mu);
  ++impl_->stepped_out;
  if (impl_->stopping || impl_->serving + impl_->wake_tokens >= impl_->stepped_out) return;
  ++impl_->wake_tokens;
  if (impl_->parked > 0) {
    impl_->spare_wanted.notify_one();
  } else {
    impl_->spares.emplace_back([this] { impl_->spare_loop(); });
  }
}

void Runtime::return_worker() {
  t_current = this;
  std::lock_guard lock(impl_->mu);
  --impl_->stepped_out;
  // A spare that is no longer needed notices on its next check and parks.
}

}  // namespace tessaly::runtime
