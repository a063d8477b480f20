#include "core-lib/src/http/http_server.h"

// clang-format off
#include "core-lib/src/runtime/asio.h"
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
// clang-format on

#include <array>

#include "core-lib/src/http/request_layer_async.h"
#include "core-lib/src/http/runtime_watch_layer.h"
#include "core-lib/src/runtime/in_flight.h"
#include "core/src/error.h"
#include "core/src/log.h"

namespace tessaly::http {
using runtime::use_awaitable;

namespace {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;
using Parser = bhttp::request_parser<bhttp::string_body>;

std::shared_ptr<spdlog::logger> logger() {
  return log::get("tessaly::http");
}

// After a reply that leaves body bytes unread, the connection is closed only
// once the client has had time to read the reply: closing with unread input
// makes the kernel send a reset, which can destroy the reply in flight.
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr std::size_t kLingerBytes = 1 << 20;

// A pause after a failed accept (out of file descriptors, say), so the loop
// does not spin.
constexpr auto kAcceptRetry = std::chrono::milliseconds(50);

Request to_request(const bhttp::request<bhttp::string_body>& msg) {
  Request r;
  r.method = std::string(msg.method_string());
  r.target = std::string(msg.target());
  std::tie(r.path, r.query) = split_target(r.target);
  for (const auto& field : msg) {
    r.headers.push_back({std::string(field.name_string()), std::string(field.value())});
  }
  return r;
}

// The body still on the connection, read through the request's parser.
class ParserBody final : public BodySource {
 public:
  ParserBody(beast::tcp_stream& stream, beast::flat_buffer& buffer, Parser& parser)
      : stream_(stream), buffer_(buffer), parser_(parser) {}

  std::optional<std::uint64_t> declared_length() const override {
    if (auto n = parser_.content_length()) return *n;
    return std::nullopt;
  }

  awaitable<void> invite() override {
    if (parser_.is_done() || !beast::iequals(parser_.get()[bhttp::field::expect], "100-continue")) {
      co_return;
    }
    static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    error_code ec;  // a failure shows again on the read that follows
    co_await asio::async_write(stream_, asio::buffer(kContinue.data(), kContinue.size()),
                               asio::redirect_error(use_awaitable, ec));
  }

  awaitable<error_code> read(std::string& out, std::uint64_t limit) override {
    error_code ec;
    if (!parser_.is_done()) {
      parser_.body_limit(limit);
      co_await bhttp::async_read(stream_, buffer_, parser_,
                                 asio::redirect_error(use_awaitable, ec));
    }
    if (!ec) out = std::move(parser_.get().body());
    co_return ec;
  }

  void cancel() override { stream_.cancel(); }

 private:
  beast::tcp_stream& stream_;
  beast::flat_buffer& buffer_;
  Parser& parser_;
};

bool quiet_end(const error_code& ec) {
  return ec == bhttp::error::end_of_stream || ec == beast::error::timeout ||
         ec == asio::error::operation_aborted || ec == asio::error::connection_reset ||
         ec == asio::error::eof || ec == bhttp::error::partial_message;
}

}  // namespace

struct HttpServer::Impl : std::enable_shared_from_this<Impl> {
  Impl(Runtime& rt, ServerOptions opts, Handler h)
      : runtime(rt),
        options(std::move(opts)),
        handler(std::make_shared<const Handler>(std::move(h))),
        layer(options.layer, rt.blocking_pool()),
        acceptor(asio::make_strand(rt.io())) {}

  Runtime& runtime;
  const ServerOptions options;
  const std::shared_ptr<const Handler> handler;
  RequestLayer layer;
  tcp::acceptor acceptor;  // used on its strand once accepting has begun
  std::uint16_t port = 0;

  awaitable<void> accept_loop() {
    auto self = shared_from_this();
    for (;;) {
      error_code ec;
      asio::any_io_executor conn_strand = asio::make_strand(runtime.io());
      tcp::socket socket =
          co_await acceptor.async_accept(conn_strand, asio::redirect_error(use_awaitable, ec));
      if (!acceptor.is_open()) co_return;
      if (ec) {
        logger()->warn("http server: could not accept a connection: {}", ec.message());
        asio::steady_timer pause(co_await asio::this_coro::executor, kAcceptRetry);
        co_await pause.async_wait(asio::redirect_error(use_awaitable, ec));
        continue;
      }
      socket.set_option(tcp::no_delay(true), ec);
      asio::co_spawn(conn_strand, self->session(beast::tcp_stream(std::move(socket))),
                     asio::detached);
    }
  }

  awaitable<void> session(beast::tcp_stream stream) {
    auto self = shared_from_this();
    beast::flat_buffer buffer;
    try {
      for (;;) {
        Parser parser;
        parser.header_limit(static_cast<std::uint32_t>(options.head_limit));
        // The layer applies the real limit once it reads the body; this one
        // only has to let every acceptable Content-Length through.
        parser.body_limit(options.layer.body_limit);
        stream.expires_after(options.head_timeout);
        error_code ec;
        co_await bhttp::async_read_header(stream, buffer, parser,
                                          asio::redirect_error(use_awaitable, ec));
        if (ec) {
          if (!quiet_end(ec)) {
            // Named: see the note on co_await temporaries in request_layer.cpp.
            Reply refusal = Reply::error(400, "could not read the request: " + ec.message());
            co_await write_reply(stream, std::move(refusal), 11, false, false);
            co_await linger_close(stream);
          }
          co_return;
        }
        stream.expires_never();  // the request layer's deadline governs from here
        ParserBody body(stream, buffer, parser);
        Request head = to_request(parser.get());
        // Unregistered once the reply is ready, before it is written; the
        // guard also unregisters when this coroutine is destroyed mid-way.
        runtime::InFlight in_flight(in_flight_label(head.method, head.path));
        LayerOutcome out = co_await layer.serve(std::move(head), body, handler);
        in_flight.release();
        const bool keep = out.body_read && parser.is_done() && parser.get().keep_alive();
        const bool head_only = parser.get().method() == bhttp::verb::head;
        if (!co_await write_reply(stream, std::move(out.reply), parser.get().version(), keep,
                                  head_only)) {
          co_return;
        }
        if (!keep) {
          co_await linger_close(stream);
          co_return;
        }
      }
    } catch (const std::exception& e) {
      logger()->debug("http server: a connection ended: {}", describe(e));
    }
  }

  // False when the reply could not be written (the connection is gone).
  // A reply to HEAD carries the length of its body but not the body.
  awaitable<bool> write_reply(beast::tcp_stream& stream, Reply reply, unsigned version,
                              bool keep_alive, bool head_only) {
    bhttp::response<bhttp::string_body> res{static_cast<bhttp::status>(reply.status), version};
    res.set(bhttp::field::content_type, reply.content_type);
    for (const auto& h : reply.headers) res.set(h.name, h.value);
    res.keep_alive(keep_alive);
    res.body() = std::move(reply.body);
    res.prepare_payload();
    stream.expires_after(options.head_timeout);
    error_code ec;
    if (head_only) {
      bhttp::response_serializer<bhttp::string_body> header_only{res};
      co_await bhttp::async_write_header(stream, header_only,
                                         asio::redirect_error(use_awaitable, ec));
    } else {
      co_await bhttp::async_write(stream, res, asio::redirect_error(use_awaitable, ec));
    }
    stream.expires_never();
    co_return !ec;
  }

  awaitable<void> linger_close(beast::tcp_stream& stream) {
    error_code ec;
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream.expires_after(kLingerTime);
    std::array<char, 16 * 1024> sink;
    for (std::size_t drained = 0; !ec && drained < kLingerBytes;) {
      drained += co_await stream.async_read_some(asio::buffer(sink),
                                                 asio::redirect_error(use_awaitable, ec));
    }
    stream.close();
  }
};

HttpServer::HttpServer(Runtime& runtime, ServerOptions options, Handler handler)
    : impl_(std::make_shared<Impl>(runtime, std::move(options), std::move(handler))) {}

HttpServer::~HttpServer() {
  stop();
}

std::uint16_t HttpServer::start() {
  const auto& opts = impl_->options;
  const std::string where = opts.address + ":" + std::to_string(opts.port);
  with_context("Failed to listen on " + where, [&] {
    auto& acc = impl_->acceptor;
    const tcp::endpoint endpoint(asio::ip::make_address(opts.address), opts.port);
    acc.open(endpoint.protocol());
    acc.set_option(tcp::acceptor::reuse_address(true));
    acc.bind(endpoint);
    acc.listen(asio::socket_base::max_listen_connections);
    impl_->port = acc.local_endpoint().port();
  });
  asio::co_spawn(impl_->acceptor.get_executor(), impl_->accept_loop(), asio::detached);
  return impl_->port;
}

std::uint16_t HttpServer::port() const {
  return impl_->port;
}

void HttpServer::stop() {
  auto impl = impl_;
  asio::post(impl->acceptor.get_executor(), [impl] {
    error_code ec;
    impl->acceptor.close(ec);
  });
}

}  // namespace tessaly::http
