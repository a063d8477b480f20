// The layer every HTTP request passes on its way to its route handler
// ("off the workers"): it gives each request a deadline, admits a bounded
// number at a time, buffers the body and runs the handler on the blocking
// pool, so handlers never hold up the runtime's workers.
//
// Order for every path but "/status": deadline starts, a permit is awaited,
// only then is the body read (so waiting uploads hold no memory), then the
// handler runs. Past the deadline at any step the answer is 503 with
// kBusyMessage. "/status" (any method, any query) takes no permit and has no
// deadline on its handler, so the probe answers even when every permit is
// taken.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tessaly::http {

struct RequestLayerConfig {
  // Measured from the moment the request head has been read.
  std::chrono::milliseconds deadline = std::chrono::seconds(420);
  // Requests (other than "/status") whose body is read or whose handler runs
  // at the same time. Later ones wait in arrival order.
  std::size_t permits = 64;
  // Largest request body buffered, in bytes.
  std::uint64_t body_limit = std::uint64_t{1} << 30;
};

inline constexpr std::string_view kBusyMessage = "the helper is busy: try again in a moment";

// Largest body accepted with a "/status" request; the probe reads none.
inline constexpr std::uint64_t kStatusBodyLimit = 64 * 1024;

// Whether a request for `path` (the target without its query) skips the
// permits and the handler deadline.
inline bool is_status_probe(std::string_view path) {
  return path == "/status";
}

}  // namespace tessaly::http
