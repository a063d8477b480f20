// Talking to servers on this machine's loopback address (127.0.0.1) over
// TCP: whether a port takes connections, and one plain request/reply
// exchange. Every wait is bounded by the caller's limits.
//
// Blocking; any thread may call; no state between calls.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly::platform {

// True when a TCP connection to 127.0.0.1:`port` opens within `limit`; the
// connection is closed at once and nothing is sent. Any failure is false.
bool loopback_port_answers(std::uint16_t port, std::chrono::milliseconds limit);

// Connects to 127.0.0.1:`port` within `connect_limit`, writes `request`
// whole and reads the reply until the server closes the connection, each
// read waiting at most `read_limit`. Nothing when any step fails (the
// connection is closed in every case).
std::optional<std::string> loopback_exchange(std::uint16_t port, std::string_view request,
                                             std::chrono::milliseconds connect_limit,
                                             std::chrono::milliseconds read_limit);

// A TCP port of 127.0.0.1 that nothing listens on right now, chosen by the
// system; for tests that start servers which must be told their port. The
// port is free when the call returns, so another process may still take it.
// Throws std::system_error when the system gives none.
std::uint16_t free_loopback_port();

}  // namespace tessaly::platform
