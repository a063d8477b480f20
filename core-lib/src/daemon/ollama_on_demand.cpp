#include "core-lib/src/daemon/ollama_on_demand.h"

#include <exception>
#include <string>
#include <utility>

#include "core-lib/src/runtime/offload.h"
#include "core/src/error.h"
#include "core/src/log.h"

namespace tessaly::daemon {
namespace {

namespace lm = services::local_models;
using Handle = DaemonState::OllamaHandle;

auto logger() {
  return log::get("tessaly::daemon");
}

// Drops `a` and `b` on the blocking pool: when one is the last reference to
// a server, dropping it stops that server and waits for it.
runtime::awaitable<void> release_on_pool(runtime::BlockingPool& pool, Handle a, Handle b = {}) {
  if (!a && !b) co_return;
  auto drop = [a = std::move(a), b = std::move(b)]() mutable {
    a.reset();
    b.reset();
    return true;
  };
  try {
    auto dropping = runtime::offload(pool, std::move(drop));
    co_await std::move(dropping);
  } catch (const std::exception&) {
    // The pool refused the work; the refused task took the handles with it.
  }
}

}  // namespace

runtime::awaitable<void> ensure_ollama_running(runtime::Runtime& rt,
                                               std::shared_ptr<DaemonState> state,
                                               OllamaOnDemand setup) {
  runtime::BlockingPool& pool = rt.blocking_pool();

  if (Handle current = state->ollama_server()) {
    bool alive = false;
    try {
      auto check = [current] { return lm::ollama_server_alive(*current); };
      auto checking = runtime::offload(pool, std::move(check));
      alive = co_await std::move(checking);
    } catch (const std::exception&) {
      alive = false;  // a failed check counts as a dead server
    }
    if (alive) co_return;
    logger()->warn("ollama: the server this daemon was using is gone; starting another");
    Handle taken = state->take_ollama_server();
    // Built before the co_await: GCC 12 mishandles temporaries there.
    auto releasing = release_on_pool(pool, std::move(taken), std::move(current));
    co_await std::move(releasing);
  }

  std::optional<std::filesystem::path> binary;
  try {
    auto locate = setup.locate_binary;
    auto locating = runtime::offload(pool, std::move(locate));
    binary = co_await std::move(locating);
  } catch (const std::exception&) {
    binary.reset();
  }
  if (!binary) co_return;

  Handle fresh = std::make_shared<lm::OllamaSidecar>(setup.sidecar);
  std::optional<std::string> failure;
  try {
    auto launch = [fresh, path = *binary] {
      lm::launch_ollama_sidecar(*fresh, path);
      return true;
    };
    auto launching = runtime::offload(pool, std::move(launch));
    co_await std::move(launching);
  } catch (const std::exception& e) {
    failure = describe(e);
  }
  if (failure) {
    logger()->warn("ollama: could not start on demand: {}", *failure);
    auto releasing = release_on_pool(pool, std::move(fresh));
    co_await std::move(releasing);
    co_return;
  }
  logger()->info("ollama: started on demand for the local engine");
  Handle rejected = state->offer_ollama_server(fresh);
  if (rejected == fresh && fresh->owns_child()) {
    // Another caller filled the slot meanwhile. When its handle only
    // adopted a server, that server is most likely the one just started
    // here (its launch waited for ours and found it): stopping ours would
    // leave the slot naming a server that is gone, so ours takes its place.
    Handle stored = state->ollama_server();
    if (stored && !stored->owns_child()) rejected = state->offer_ollama_server(fresh, stored);
  }
  fresh.reset();
  auto releasing = release_on_pool(pool, std::move(rejected));
  co_await std::move(releasing);
}

}  // namespace tessaly::daemon
