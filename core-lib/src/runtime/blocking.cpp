#include "core-lib/src/runtime/blocking.h"

#include <nlohmann/json.hpp>

#include "core/src/clock.h"
#include "core/src/error.h"

namespace tessaly::runtime {

RuntimeKind current_runtime_kind() {
  const Runtime* rt = Runtime::current();
  return rt ? rt->kind() : RuntimeKind::none;
}

bool on_multi_thread_runtime() {
  return current_runtime_kind() == RuntimeKind::multi_thread;
}

BlockingSection::BlockingSection() : runtime_(Runtime::current()) {
  if (runtime_) runtime_->lend_worker();
}

BlockingSection::~BlockingSection() {
  if (runtime_) runtime_->return_worker();
}

// Holds the cache's turn while it lives.
class AnswerCache::Turn {
 public:
  explicit Turn(AnswerCache& c) : c_(c) {
    std::unique_lock lock(c_.mu_);
    const std::uint64_t ticket = c_.next_ticket_++;
    c_.turn_changed_.wait(lock, [&] { return c_.serving_ == ticket; });
  }
  ~Turn() {
    {
      std::lock_guard lock(c_.mu_);
      ++c_.serving_;
    }
    c_.turn_changed_.notify_all();
  }
  Turn(const Turn&) = delete;
  Turn& operator=(const Turn&) = delete;

 private:
  AnswerCache& c_;
};

AnswerCache::AnswerCache() = default;
AnswerCache::~AnswerCache() = default;

nlohmann::json cached_answer(AnswerCache& cache, std::chrono::nanoseconds ttl,
                             const std::function<nlohmann::json()>& work) {
  AnswerCache::Turn turn(cache);
  if (cache.answer_ && clock().steady_now() - cache.computed_at_ < ttl) return *cache.answer_;
  nlohmann::json answer;
  try {
    answer = run_blocking(work);
  } catch (const std::exception& e) {
    return {{"ok", false},
            {"error", "the answer could not be made: the work failed: " + describe(e)}};
  } catch (...) {
    return {{"ok", false},
            {"error", "the answer could not be made: the work failed with an unknown exception"}};
  }
  cache.computed_at_ = clock().steady_now();
  cache.answer_ = std::make_shared<const nlohmann::json>(answer);
  return answer;
}

void forget_answer(AnswerCache& cache) {
  AnswerCache::Turn turn(cache);
  cache.answer_.reset();
}

}  // namespace tessaly::runtime
