#include <atomic>

#include "core-lib/src/http/request_layer_async.h"
#include "core-lib/src/runtime/offload.h"
#include "core/src/error.h"
#include "core/src/log.h"

namespace tessaly::http {
using runtime::offload_until;
using runtime::Permit;
using runtime::PoolFull;
namespace {

using Clock = std::chrono::steady_clock;

std::shared_ptr<spdlog::logger> logger() {
  return log::get("tessaly::http");
}

enum class ReadResult { done, failed, deadline };

// Reads the body unless `deadline` comes first. The timer cancels the read
// rather than the connection, so the busy answer can still be written.
awaitable<ReadResult> read_before(BodySource& body, std::string& out, std::uint64_t limit,
                                  Clock::time_point deadline, error_code& failure) {
  struct Watch {
    bool reading = true;
    bool fired = false;
  };
  auto watch = std::make_shared<Watch>();
  asio::steady_timer timer(co_await asio::this_coro::executor, deadline);
  // The handler may run after this coroutine has moved on (it was already
  // queued when the read finished): `watch` says whether `body` may be used.
  timer.async_wait([watch, &body](error_code ec) {
    if (ec || !watch->reading) return;
    watch->fired = true;
    body.cancel();
  });
  failure = co_await body.read(out, limit);
  watch->reading = false;
  timer.cancel();
  // A body that arrived whole wins over a deadline that fired meanwhile.
  if (!failure) co_return ReadResult::done;
  co_return watch->fired ? ReadResult::deadline : ReadResult::failed;
}

Reply unreadable(std::string_view why) {
  return Reply::error(400, "could not read the request: " + std::string(why));
}

Reply unreadable(const error_code& ec) {
  return unreadable(ec.message());
}

// The same words the HTTP parser uses when a body outgrows its limit.
constexpr std::string_view kTooLarge = "body limit exceeded";

LayerOutcome busy(const std::string& path, std::chrono::milliseconds deadline, bool body_read) {
  logger()->warn("off_the_workers: {} ran past {}s: answered 503, its thread given back", path,
                 std::chrono::duration_cast<std::chrono::seconds>(deadline).count());
  return {Reply::error(503, kBusyMessage), body_read};
}

Reply handler_failed(const std::string& path, const std::exception& e) {
  logger()->error("off_the_workers: {} failed: {}", path, describe(e));
  return Reply::error(500, "the request failed: " + describe(e));
}

}  // namespace

RequestLayer::RequestLayer(RequestLayerConfig config, BlockingPool& pool)
    : config_(config), pool_(pool), permits_(AsyncSemaphore::create(config.permits)) {}

awaitable<LayerOutcome> RequestLayer::serve(Request request, BodySource& body,
                                            std::shared_ptr<const Handler> next) {
  const auto deadline = Clock::now() + config_.deadline;
  const std::string path = request.path;
  // The probe carries no body; a small one is read and passed on so the
  // connection stays usable.
  const bool probe = is_status_probe(path);
  const std::uint64_t limit = probe ? kStatusBodyLimit : config_.body_limit;

  // Refuse a body declared too large before it costs a permit or a byte.
  if (auto declared = body.declared_length(); declared && *declared > limit) {
    co_return LayerOutcome{unreadable(kTooLarge), false};
  }

  // The permit comes before the body: a request waiting here holds neither
  // a thread nor its upload, so many large uploads at once cannot exhaust
  // memory. The handler's job keeps the permit until the handler returns,
  // even when the reply has gone out at the deadline: the permits bound the
  // threads that are really busy, not just the replies outstanding.
  std::shared_ptr<Permit> held;
  if (!probe) {
    auto permit = co_await permits_->acquire_until(deadline);
    if (!permit) co_return busy(path, config_.deadline, false);
    held = std::make_shared<Permit>(std::move(*permit));
  }

  co_await body.invite();
  error_code failure;
  switch (co_await read_before(body, request.body, limit, deadline, failure)) {
    case ReadResult::deadline:
      co_return busy(path, config_.deadline, false);
    case ReadResult::failed:
      co_return LayerOutcome{unreadable(failure), false};
    case ReadResult::done:
      break;
  }

  auto abandoned = std::make_shared<std::atomic<bool>>(false);
  request.abandoned_flag = abandoned;
  // Named, not a temporary inside the co_await: GCC 12 mishandles the
  // lifetime of temporaries with destructors in co_await expressions.
  auto run = [request = std::move(request), next, held] { return (*next)(request); };
  std::optional<Reply> reply;
  try {
    reply =
        co_await offload_until(pool_, std::move(run), probe ? Clock::time_point::max() : deadline);
  } catch (const PoolFull&) {
    co_return busy(path, config_.deadline, true);
  } catch (const std::exception& e) {
    co_return LayerOutcome{handler_failed(path, e), true};
  }
  if (!reply) {
    abandoned->store(true);
    co_return busy(path, config_.deadline, true);
  }
  co_return LayerOutcome{std::move(*reply), true};
}

}  // namespace tessaly::http
