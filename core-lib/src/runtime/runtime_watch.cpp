#include "core-lib/src/runtime/runtime_watch.h"

#include <fmt/format.h>

#include <array>
#include <atomic>
#include <mutex>
#include <thread>

#include "core-lib/src/runtime/asio.h"
#include "core-lib/src/runtime/clock_timer.h"
#include "core-lib/src/runtime/in_flight.h"
#include "core/src/clock.h"
#include "core/src/log.h"
#include "core/src/text/utf8.h"
#include "platform/src/folder_watch.h"

namespace tessaly::runtime {
namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;

constexpr auto kProbeEvery = 10s;
constexpr std::uint64_t kStallMs = 8000;
constexpr auto kHeartbeatPeriod = 500ms;
constexpr auto kStepLimit = 5s;
constexpr std::string_view kProbeRequest =
    "GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";

auto logger() {
  return log::get("tessaly::runtime::runtime_watch");
}

std::chrono::steady_clock::time_point base_instant() {
  static const auto base = clock().steady_now();
  return base;
}

std::atomic<std::uint64_t> heartbeat{0};

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& s : items) out += (out.empty() ? "" : ", ") + s;
  return out;
}

double seconds(std::uint64_t ms) {
  return static_cast<double>(ms) / 1000.0;
}

awaitable<void> heartbeat_task() {
  // Ticks that come late are not made up: each waits a full period.
  for (;;) {
    heartbeat.store(runtime_watch_now_ms(), std::memory_order_relaxed);
    co_await sleep_for(kHeartbeatPeriod);
  }
}

[[noreturn]] void watch_loop() {
  platform::set_current_thread_name("runtime-watch");
  RuntimeWatchState state(clock().steady_now());
  for (;;) {
    std::this_thread::sleep_for(1s);
    state.cycle(clock().steady_now(), runtime_watch_now_ms(), runtime_heartbeat_ms(),
                runtime_watch_port(), &probe_status);
  }
}

// Runs `io` until `done` or the step's limit; false on the limit (the
// operation is then cancelled by closing the socket).
bool run_step(asio::io_context& io, asio::ip::tcp::socket& socket, const bool& done) {
  io.restart();
  io.run_for(kStepLimit);
  if (done) return true;
  error_code ignored;
  socket.close(ignored);
  io.restart();
  io.run();
  return false;
}

}  // namespace

std::uint64_t runtime_watch_now_ms() {
  const auto base = base_instant();
  const auto now = clock().steady_now();
  if (now <= base) return 0;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now - base).count());
}

std::uint64_t runtime_heartbeat_ms() {
  base_instant();
  return heartbeat.load(std::memory_order_relaxed);
}

void start_runtime_watch(Runtime& rt) {
  static std::once_flag once;
  std::call_once(once, [&rt] {
    heartbeat.store(runtime_watch_now_ms(), std::memory_order_relaxed);
    asio::co_spawn(rt.io(), heartbeat_task(), asio::detached);
    try {
      std::thread(&watch_loop).detach();
    } catch (const std::exception& e) {
      logger()->warn("runtime watch: could not start its thread: {}", e.what());
    }
  });
}

std::optional<std::string> probe_status(std::uint16_t port) {
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  error_code ec;
  bool done = false;
  socket.async_connect({asio::ip::address_v4::loopback(), port}, [&](error_code e) {
    ec = e;
    done = true;
  });
  if (!run_step(io, socket, done)) return "connect: timed out";
  if (ec) return "connect: " + ec.message();

  done = false;
  asio::async_write(socket, asio::buffer(kProbeRequest.data(), kProbeRequest.size()),
                    [&](error_code e, std::size_t) {
                      ec = e;
                      done = true;
                    });
  if (!run_step(io, socket, done)) return "write: timed out";
  if (ec) return "write: " + ec.message();

  std::array<char, 12> head{};
  done = false;
  asio::async_read(socket, asio::buffer(head), [&](error_code e, std::size_t) {
    ec = e;
    done = true;
  });
  if (!run_step(io, socket, done)) return "read: timed out";
  if (ec) return "read: " + ec.message();
  const std::string_view got(head.data(), head.size());
  if (got == "HTTP/1.1 200") return std::nullopt;
  return "answered " + text::lossy_utf8(got);
}

void RuntimeWatchState::cycle(std::chrono::steady_clock::time_point now, std::uint64_t now_ms,
                              std::uint64_t heartbeat_ms, std::uint16_t port, const Probe& probe) {
  if (port != 0 && now - last_probe_ >= kProbeEvery && !stalled_) {
    last_probe_ = now;
    if (auto failure = probe(port)) {
      ++failures_;
      if (failures_ == 2) {
        failing_since_ = now;
        const std::uint64_t age = now_ms > heartbeat_ms ? now_ms - heartbeat_ms : 0;
        logger()->warn(
            "runtime watch: /status on port {} did not answer twice ({}) while the runtime "
            "heartbeat is {:.1f}s old: requests in flight: [{}]",
            port, *failure, seconds(age), joined(list_in_flight(1s)));
      }
    } else {
      if (failing_since_) {
        const double after = std::chrono::duration<double>(now - *failing_since_).count();
        logger()->warn("runtime watch: /status answers again after about {:.0f}s", after);
        failing_since_.reset();
      }
      failures_ = 0;
    }
  }

  const std::uint64_t age = now_ms > heartbeat_ms ? now_ms - heartbeat_ms : 0;
  const bool stalled_now = age >= kStallMs;
  if (stalled_now && !stalled_) {
    logger()->warn(
        "runtime watch: the async runtime has run no task for {:.1f}s — requests in "
        "flight: [{}]",
        seconds(age), joined(list_in_flight(2s)));
    stalled_heartbeat_ms_ = heartbeat_ms;
  } else if (!stalled_now && stalled_) {
    const std::uint64_t since = now_ms > stalled_heartbeat_ms_ ? now_ms - stalled_heartbeat_ms_ : 0;
    logger()->warn("runtime watch: the runtime is answering again after about {:.0f}s",
                   seconds(since));
  }
  stalled_ = stalled_now;
}

}  // namespace tessaly::runtime
