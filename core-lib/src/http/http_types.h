// The engine's own view of an HTTP exchange. Route handlers, services and
// workers see these small types, never the HTTP library's.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaly::http {

struct Header {
  std::string name;
  std::string value;
};

struct Request {
  std::string method;  // "GET", "POST", ...
  std::string target;  // as sent: "/status?verbose=1"
  std::string path;    // the target without its query: "/status"
  std::string query;   // the text after the first "?", or empty
  std::vector<Header> headers;
  std::string body;  // buffered whole before the handler runs

  // The first header of that name (compared without regard to case).
  std::optional<std::string_view> header(std::string_view name) const;

  // True once the request layer has answered for this request because it
  // ran past its deadline. A handler that runs long can check it and stop
  // early; nobody will read what it returns.
  bool abandoned() const { return abandoned_flag && abandoned_flag->load(); }
  std::shared_ptr<std::atomic<bool>> abandoned_flag;
};

struct Reply {
  int status = 200;
  std::string content_type = "application/json";
  std::string body;
  std::vector<Header> headers;  // extra headers

  // A reply whose body is `body` as JSON text.
  static Reply json(const nlohmann::json& body, int status = 200);
  // {"ok": false, "error": message} with `status`.
  static Reply error(int status, std::string_view message);
};

// A route handler: runs on a blocking-pool thread, may block, and turns its
// own failures into replies. An exception that escapes it is answered 500.
using Handler = std::function<Reply(const Request&)>;

// Splits a request target into its path and query ("/a?b=c" -> "/a", "b=c").
std::pair<std::string, std::string> split_target(std::string_view target);

}  // namespace tessaly::http
