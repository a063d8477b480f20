// The request layer's asynchronous side, for the HTTP server's sources: the
// server reads a request's head, then hands the layer the head and a way to
// read the body.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core-lib/src/http/http_types.h"
#include "core-lib/src/http/request_layer.h"
#include "core-lib/src/runtime/asio.h"
#include "core-lib/src/runtime/async_semaphore.h"
#include "core-lib/src/runtime/blocking_pool.h"

namespace tessaly::http {

namespace asio = boost::asio;
using runtime::AsyncSemaphore;
using runtime::awaitable;
using runtime::BlockingPool;
using runtime::error_code;

// The body of one request, still on the connection. Used on the session's
// strand only.
class BodySource {
 public:
  virtual ~BodySource() = default;
  // The length the client declared (Content-Length), if it declared one.
  virtual std::optional<std::uint64_t> declared_length() const = 0;
  // Tells a client that waits before sending ("Expect: 100-continue") to go
  // ahead; does nothing for others.
  virtual awaitable<void> invite() = 0;
  // Reads the whole body, at most `limit` bytes, into `out`. After cancel()
  // it ends with asio::error::operation_aborted.
  virtual awaitable<error_code> read(std::string& out, std::uint64_t limit) = 0;
  // Aborts a read in progress.
  virtual void cancel() = 0;
};

struct LayerOutcome {
  Reply reply;
  // False when body bytes may be left unread on the connection: the server
  // must close it after the reply.
  bool body_read = true;
};

class RequestLayer {
 public:
  RequestLayer(RequestLayerConfig config, BlockingPool& pool);

  // Runs one request through the layer; never throws. The caller's coroutine
  // must run on a strand. `pool` must outlive every request in flight.
  awaitable<LayerOutcome> serve(Request head, BodySource& body,
                                std::shared_ptr<const Handler> next);

  const RequestLayerConfig& config() const { return config_; }

 private:
  const RequestLayerConfig config_;
  BlockingPool& pool_;
  const std::shared_ptr<AsyncSemaphore> permits_;
};

}  // namespace tessaly::http
