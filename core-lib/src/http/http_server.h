// The engine's HTTP/1.1 listener. Every request goes through the request
// layer (request_layer.h) to one handler, which sees only our own Request
// and Reply types; routing sits in that handler.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core-lib/src/http/http_types.h"
#include "core-lib/src/http/request_layer.h"
#include "core-lib/src/runtime/runtime.h"

namespace tessaly::http {

using runtime::Runtime;

struct ServerOptions {
  std::string address = "127.0.0.1";
  std::uint16_t port = 0;  // 0: any free port, see HttpServer::port()
  RequestLayerConfig layer;
  // How long a client may take to send a request head (and how long a
  // kept-alive connection may sit idle), and to take a reply.
  std::chrono::milliseconds head_timeout = std::chrono::seconds(60);
  std::size_t head_limit = 64 * 1024;
};

class HttpServer {
 public:
  // Nothing listens until start(). The runtime must outlive the server;
  // open connections end when the runtime stops.
  HttpServer(Runtime& runtime, ServerOptions options, Handler handler);
  // Stops accepting.
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds, listens and starts accepting; returns the port. Throws Error
  // ("Failed to listen on 127.0.0.1:PORT: ...") when the address is taken
  // or invalid.
  std::uint16_t start();

  // The port listened on (0 before start()).
  std::uint16_t port() const;

  // Stops accepting new connections; open ones run to their end. Returns at
  // once; the listening socket closes on the runtime shortly after.
  void stop();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace tessaly::http
