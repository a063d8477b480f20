#include "core-lib/src/runtime/runtime_watch.h"

#include <gtest/gtest.h>

#include <thread>

#include "core-lib/src/runtime/asio.h"
#include "core-lib/src/runtime/in_flight.h"
#include "core/src/clock.h"
#include "core/src/log.h"

namespace tessaly::runtime {
namespace {

using namespace std::chrono_literals;
using Time = std::chrono::steady_clock::time_point;

// Drives the watch's cycles one second apart with a scripted probe, as the
// watch thread would.
struct Watch {
  Time start = Time{} + 1h;
  RuntimeWatchState state{start};
  std::uint64_t now_ms = 100'000;
  std::uint64_t heartbeat_ms = 100'000;
  Time now = start;
  std::vector<std::optional<std::string>> answers;  // what the next probes give
  int probes = 0;

  void second(std::uint16_t port = 4242, bool runtime_runs = true) {
    now += 1s;
    now_ms += 1000;
    if (runtime_runs) heartbeat_ms = now_ms;
    state.cycle(now, now_ms, heartbeat_ms, port, [this](std::uint16_t) {
      ++probes;
      if (answers.empty()) return std::optional<std::string>();
      auto a = answers.front();
      answers.erase(answers.begin());
      return a;
    });
  }
  void seconds(int n, std::uint16_t port = 4242) {
    for (int i = 0; i < n; ++i) second(port);
  }
};

std::vector<std::string> warnings(const log::Capture& capture) {
  std::vector<std::string> out;
  for (const auto& line : capture.find(spdlog::level::warn, "runtime watch:")) {
    out.push_back(line.message);
  }
  return out;
}

TEST(RuntimeWatch, ProbesEveryTenSecondsOnlyOnceThePortIsKnown) {
  Watch w;
  for (int i = 0; i < 30; ++i) w.second(0);
  EXPECT_EQ(w.probes, 0);
  w.second();
  EXPECT_EQ(w.probes, 1) << "at once: more than ten seconds since the thread started";
  w.seconds(9);
  EXPECT_EQ(w.probes, 1);
  w.second();
  EXPECT_EQ(w.probes, 2);
}

TEST(RuntimeWatch, TwoFailedProbesInARowAreReportedOnceAndTheirEndOnce) {
  log::Capture capture;
  Watch w;
  w.answers = {"connect: Connection refused", std::nullopt};  // one failure, then fine
  w.seconds(20);
  EXPECT_EQ(w.probes, 2);
  EXPECT_TRUE(warnings(capture).empty());

  w.answers = {"read: timed out", "answered HTTP/1.1 503", "answered HTTP/1.0 200",
               "connect: Connection refused"};
  w.seconds(40);
  EXPECT_EQ(w.probes, 6);
  ASSERT_EQ(warnings(capture).size(), 1u);
  EXPECT_EQ(warnings(capture)[0],
            "runtime watch: /status on port 4242 did not answer twice (answered HTTP/1.1 503) "
            "while the runtime heartbeat is 0.0s old: requests in flight: []");
  w.seconds(10);  // the next probe answers
  ASSERT_EQ(warnings(capture).size(), 2u);
  EXPECT_EQ(warnings(capture)[1], "runtime watch: /status answers again after about 30s");
}

TEST(RuntimeWatch, AStallIsReportedOnceFromEightSecondsAndItsEndOnce) {
  log::Capture capture;
  Watch w;
  w.heartbeat_ms = w.now_ms - 6999;
  w.second(0, false);  // 7999 ms old
  EXPECT_TRUE(warnings(capture).empty());
  w.second(0, false);  // 8999 ms old
  w.second(0, false);
  w.second(0, false);
  ASSERT_EQ(warnings(capture).size(), 1u);
  EXPECT_EQ(warnings(capture)[0],
            "runtime watch: the async runtime has run no task for 9.0s — requests in flight: []");
  w.second(0);  // the heartbeat moves again
  ASSERT_EQ(warnings(capture).size(), 2u);
  EXPECT_EQ(warnings(capture)[1], "runtime watch: the runtime is answering again after about 12s");
}

TEST(RuntimeWatch, AnExactlyEightSecondOldHeartbeatIsAStallAndStopsTheProbe) {
  log::Capture capture;
  Watch w;
  w.seconds(5);
  w.heartbeat_ms = w.now_ms - 7000;
  for (int i = 0; i < 10; ++i) w.second(4242, false);
  EXPECT_EQ(w.probes, 0) << "no probe while stalled";
  ASSERT_FALSE(warnings(capture).empty());
  EXPECT_NE(warnings(capture)[0].find("for 8.0s"), std::string::npos) << warnings(capture)[0];
}

TEST(RuntimeWatch, TheProbeWarningNamesRequestsInFlightForASecondOrMore) {
  log::Capture capture;
  ManualClock clock;
  ScopedClock scope(clock);
  const auto old = register_in_flight("POST /index/rebuild");
  clock.advance(1500ms);
  const auto young = register_in_flight("GET /young");
  Watch w;
  w.answers = {"connect: Connection refused", "connect: Connection refused"};
  w.seconds(20);
  unregister_in_flight(old);
  unregister_in_flight(young);
  ASSERT_EQ(warnings(capture).size(), 1u);
  EXPECT_NE(warnings(capture)[0].find("requests in flight: [POST /index/rebuild 1.5s]"),
            std::string::npos)
      << warnings(capture)[0];
}

// A one-connection listener on a free loopback port that checks the
// probe's request and answers `reply`.
class OneAnswer {
 public:
  explicit OneAnswer(std::string reply)
      : acceptor_(io_, {boost::asio::ip::address_v4::loopback(), 0}),
        thread_([this, reply = std::move(reply)] {
          auto socket = acceptor_.accept();
          std::string got(60, '\0');
          boost::asio::read(socket, boost::asio::buffer(got));
          request_ = got;
          boost::asio::write(socket, boost::asio::buffer(reply));
        }) {}
  ~OneAnswer() {
    if (thread_.joinable()) thread_.join();
  }
  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }
  // What the probe sent, once the exchange is over.
  std::string request() {
    thread_.join();
    return request_;
  }

 private:
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::string request_;
  std::thread thread_;
};

TEST(RuntimeWatch, TheProbeReadsTheStatusLineOfTheEnginesAnswer) {
  struct Row {
    std::string reply;
    std::optional<std::string> failure;
  };
  const Row rows[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", std::nullopt},
      {"HTTP/1.1 503 Service Unavailable\r\n\r\n", "answered HTTP/1.1 503"},
      {"HTTP/1.0 200 OK\r\n\r\n", "answered HTTP/1.0 200"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reply);
    OneAnswer engine(row.reply);
    EXPECT_EQ(probe_status(engine.port()), row.failure);
    EXPECT_EQ(engine.request(),
              "GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  }
  // Nothing listens on port 1 of the loopback address.
  auto refused = probe_status(1);
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->rfind("connect: ", 0), 0u) << *refused;
}

}  // namespace
}  // namespace tessaly::runtime
