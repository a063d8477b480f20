// The runtime watch: a watchdog of the engine's asynchronous runtime that
// runs on an ordinary thread of its own ("runtime-watch"). It warns when the
// runtime has run no task for 8 seconds (its heartbeat is stale) and when
// the engine's own HTTP API fails twice in a row to answer GET /status over
// loopback, naming the requests in flight (runtime/in_flight.h), and again
// when each condition ends. It only logs; it never stops or changes
// anything.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core-lib/src/runtime/runtime.h"

namespace tessaly::runtime {

// Starts the heartbeat task on `rt` and the watch thread; only the first
// call in a process does anything. The probe begins once
// set_runtime_watch_port (in_flight.h) names a port.
void start_runtime_watch(Runtime& rt);

// Milliseconds from the process's base instant to the heartbeat's last tick.
std::uint64_t runtime_heartbeat_ms();
// Milliseconds from the base instant to now, on the process clock.
std::uint64_t runtime_watch_now_ms();

// One GET /status over loopback: none when the engine answered
// "HTTP/1.1 200", else the reason ("connect: …", "write: …", "read: …",
// "answered HTTP/1.1 503"). Each step may take up to 5 seconds.
std::optional<std::string> probe_status(std::uint16_t port);

// The watch thread's decisions, one cycle at a time, apart from its sleeping
// and its socket so they can be driven by a test.
class RuntimeWatchState {
 public:
  using Probe = std::function<std::optional<std::string>(std::uint16_t port)>;

  // `started`: when the thread started, which counts as the last probe.
  explicit RuntimeWatchState(std::chrono::steady_clock::time_point started)
      : last_probe_(started) {}

  // One cycle at `now`, `now_ms` and `heartbeat_ms` being the base-instant
  // counts of now and of the last heartbeat: probes `port` (not 0) when 10
  // seconds have passed since the last probe and the runtime was not stalled,
  // then checks for a stall. Logs its warnings.
  void cycle(std::chrono::steady_clock::time_point now, std::uint64_t now_ms,
             std::uint64_t heartbeat_ms, std::uint16_t port, const Probe& probe);

 private:
  std::chrono::steady_clock::time_point last_probe_;
  unsigned failures_ = 0;
  std::optional<std::chrono::steady_clock::time_point> failing_since_;
  bool stalled_ = false;
  std::uint64_t stalled_heartbeat_ms_ = 0;
};

}  // namespace tessaly::runtime
