// The one way into Boost.Asio for the engine. Boost 1.74's coroutine support
// uses std::exchange without including <utility>, which GCC 12 no longer pulls
// in transitively, so <utility> must come first. Include this header only from
// the few source files of the runtime and the HTTP layer: Asio is slow to
// compile and everything else sees our own small types.
#pragma once

// clang-format off
#include <utility>
#include <boost/asio.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
// clang-format on

namespace tessaly::runtime {

namespace asio = boost::asio;
using boost::asio::awaitable;
using boost::asio::use_awaitable;
using boost::system::error_code;

}  // namespace tessaly::runtime
