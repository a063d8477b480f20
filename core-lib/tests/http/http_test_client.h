// A minimal blocking HTTP/1.1 client over a plain socket, for the tests of
// the HTTP listener: it sends exactly the bytes a case needs and can drop the
// connection mid-way.
// layer-check: allow os in this file (a raw socket client sends what it must)
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <future>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tessaly::http::testing {

using nlohmann::json;

class Connection {
 public:
  explicit Connection(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    if (fd_ < 0) throw std::runtime_error("socket failed");
    timeval guard{30, 0};  // a guard against a hang, not a timing
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      throw std::runtime_error("connect failed");
    }
  }
  ~Connection() { ::close(fd_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void send(std::string_view bytes) {
    while (!bytes.empty()) {
      const auto n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) throw std::runtime_error("send failed");
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  // Everything until the server closes (or resets) the connection.
  std::string read_all() {
    std::string out;
    char buf[16384];
    for (ssize_t n; (n = ::recv(fd_, buf, sizeof buf, 0)) > 0;) out.append(buf, n);
    return out;
  }
  // Reads until `needle` has arrived.
  std::string read_until(std::string_view needle) {
    std::string out;
    char c;
    while (out.find(needle) == std::string::npos && ::recv(fd_, &c, 1, 0) == 1) out += c;
    return out;
  }
  bool has_data_now() const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }

 private:
  int fd_;
};

struct HttpReply {
  int status = 0;
  std::string head;
  std::string body;
  json json_body() const { return json::parse(body); }
};

// Splits a raw reply stream into the final reply (skipping a "100 Continue").
inline HttpReply parse_reply(std::string raw) {
  constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
  if (raw.starts_with(kContinue)) raw.erase(0, kContinue.size());
  HttpReply r;
  const auto end = raw.find("\r\n\r\n");
  if (raw.size() < 12 || end == std::string::npos) return r;
  r.status = std::stoi(raw.substr(9, 3));
  r.head = raw.substr(0, end);
  r.body = raw.substr(end + 4);
  return r;
}

inline std::string request_text(std::string_view method, std::string_view target,
                                std::string_view body, std::string_view extra_headers = "") {
  std::string out = std::string(method) + " " + std::string(target) +
                    " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  out += std::string(extra_headers) + "\r\n" + std::string(body);
  return out;
}

inline HttpReply call(std::uint16_t port, std::string_view method, std::string_view target,
                      std::string_view body = "", std::string_view extra_headers = "") {
  Connection c(port);
  c.send(request_text(method, target, body, extra_headers));
  return parse_reply(c.read_all());
}

inline std::future<HttpReply> call_async(std::uint16_t port, std::string method,
                                         std::string target) {
  return std::async(std::launch::async, [=] { return call(port, method, target); });
}

}  // namespace tessaly::http::testing
