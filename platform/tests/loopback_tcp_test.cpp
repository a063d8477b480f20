#include "platform/src/loopback_tcp.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/src/unique_fd.h"

namespace tessaly::platform {
namespace {

using std::chrono::milliseconds;

// A listening socket on a port the system chose.
struct Listener {
  UniqueFd fd{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  std::uint16_t port = 0;
  Listener() {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::listen(fd.get(), 8), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
  }
};

TEST(LoopbackTcp, APortAnswersOnlyWhileSomethingListens) {
  std::uint16_t port;
  {
    Listener listener;
    port = listener.port;
    EXPECT_TRUE(loopback_port_answers(port, milliseconds(300)));
  }
  EXPECT_FALSE(loopback_port_answers(port, milliseconds(300)));
}

TEST(LoopbackTcp, AFreePortAnswersNothing) {
  const std::uint16_t port = free_loopback_port();
  EXPECT_NE(port, 0);
  EXPECT_FALSE(loopback_port_answers(port, milliseconds(300)));
}

TEST(LoopbackTcp, ExchangesOneRequestForTheWholeReply) {
  Listener listener;
  std::string received;
  std::thread server([&] {
    UniqueFd client(::accept(listener.fd.get(), nullptr, nullptr));
    char buffer[256];
    while (received.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = ::read(client.get(), buffer, sizeof buffer);
      if (n <= 0) break;
      received.append(buffer, static_cast<std::size_t>(n));
    }
    std::string reply = "HTTP/1.0 200 OK\r\n\r\n" + std::string(10000, 'x');
    EXPECT_EQ(::write(client.get(), reply.data(), reply.size()),
              static_cast<ssize_t>(reply.size()));
  });
  auto reply = loopback_exchange(listener.port, "GET / HTTP/1.0\r\n\r\n", milliseconds(500),
                                 milliseconds(2000));
  server.join();
  EXPECT_EQ(received, "GET / HTTP/1.0\r\n\r\n");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->size(), 19u + 10000u);
}

TEST(LoopbackTcp, AServerThatNeverRepliesGivesNothingAfterTheReadLimit) {
  Listener listener;  // accepted by the system, never read or answered
  EXPECT_FALSE(loopback_exchange(listener.port, "GET / HTTP/1.0\r\n\r\n", milliseconds(500),
                                 milliseconds(100)));
  std::uint16_t port;
  {
    Listener gone;
    port = gone.port;
  }
  EXPECT_FALSE(loopback_exchange(port, "x", milliseconds(300), milliseconds(100)));
}

}  // namespace
}  // namespace tessaly::platform
