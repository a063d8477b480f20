// Every request served by the real listener is in the process's in-flight
// table while it is served, and only then.
#include "core-lib/src/http/runtime_watch_layer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "core-lib/src/http/http_server.h"
#include "core-lib/src/runtime/in_flight.h"
#include "http_test_client.h"
#include "runtime_test_support.h"

namespace tessaly::http {
namespace {

using namespace std::chrono_literals;
using runtime::InFlightItem;
using runtime::Runtime;
using runtime::RuntimeOptions;

TEST(InFlightLabel, IsTheMethodAndThePath) {
  EXPECT_EQ(in_flight_label("GET", "/transcriptions"), "GET /transcriptions");
  EXPECT_EQ(in_flight_label("POST", "/index/rebuild"), "POST /index/rebuild");
  EXPECT_EQ(in_flight_label("OPTIONS", ""), "OPTIONS /");
}

// Handlers under "/slow" wait at a gate; "/status" reports what the table
// held while it ran.
class RuntimeWatchLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime_ = std::make_unique<Runtime>(
        RuntimeOptions{.worker_threads = 2, .blocking = {.max_threads = 8, .max_queued = 16}});
    server_ = std::make_unique<HttpServer>(*runtime_, ServerOptions{},
                                           [this](const Request& r) { return handle(r); });
    port_ = server_->start();
  }
  void TearDown() override {
    gate_.open();
    server_.reset();
    runtime_.reset();
  }

  Reply handle(const Request& r) {
    if (r.path == "/status") {
      nlohmann::json labels = nlohmann::json::array();
      for (const auto& item : mine()) labels.push_back(item.label);
      return Reply::json({{"in_flight", labels}});
    }
    count(started_);
    gate_.wait();
    count(finished_);
    return Reply::json({{"ok", true}});
  }

  void count(int& counter) {
    std::lock_guard lock(mu_);
    ++counter;
    cv_.notify_all();
  }
  // Waits until `counter` reaches `n`; the limit guards against a hang.
  void wait_for(const int& counter, int n) {
    std::unique_lock lock(mu_);
    ASSERT_TRUE(cv_.wait_for(lock, 30s, [&] { return counter >= n; }));
  }

  // The table's items of this server (other tests of the program may leave
  // none, but the table is the process's).
  std::vector<InFlightItem> mine() const {
    auto items = runtime::in_flight_items();
    std::erase_if(items, [](const InFlightItem& i) {
      return !i.label.ends_with("/slow") && !i.label.ends_with("/status");
    });
    return items;
  }

  // Waits until the session has let go of its requests; the guard against
  // a hang is not a timing.
  void wait_table_empty() {
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (!mine().empty() && std::chrono::steady_clock::now() < limit) {
      std::this_thread::yield();
    }
    EXPECT_TRUE(mine().empty());
  }

  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<HttpServer> server_;
  std::uint16_t port_ = 0;
  runtime::testing::Gate gate_;
  std::mutex mu_;
  std::condition_variable cv_;
  int started_ = 0;   // guarded by mu_
  int finished_ = 0;  // guarded by mu_
};

TEST_F(RuntimeWatchLayerTest, ASlowRequestIsOneItemUntilItsReplyIsReady) {
  auto reply = testing::call_async(port_, "GET", "/slow?since=2024-01-01&limit=5");
  wait_for(started_, 1);
  auto items = mine();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].label, "GET /slow");
  gate_.open();
  EXPECT_EQ(runtime::testing::get_soon(reply).status, 200);
  EXPECT_TRUE(mine().empty()) << "unregistered before the reply was written";
}

TEST_F(RuntimeWatchLayerTest, TwoIdenticalRequestsAreTwoItems) {
  auto first = testing::call_async(port_, "POST", "/slow");
  auto second = testing::call_async(port_, "POST", "/slow");
  wait_for(started_, 2);
  auto items = mine();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].label, "POST /slow");
  EXPECT_EQ(items[1].label, "POST /slow");
  EXPECT_NE(items[0].id, items[1].id);
  gate_.open();
  runtime::testing::get_soon(first);
  runtime::testing::get_soon(second);
  EXPECT_TRUE(mine().empty());
}

TEST_F(RuntimeWatchLayerTest, TheStatusProbeIsRegisteredLikeAnyRequest) {
  auto reply = testing::call(port_, "GET", "/status?verbose=1");
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.json_body()["in_flight"], nlohmann::json::array({"GET /status"}));
  EXPECT_TRUE(mine().empty());
}

TEST_F(RuntimeWatchLayerTest, AClientThatLeavesMidWayLeavesNoItem) {
  {
    testing::Connection c(port_);
    c.send(testing::request_text("GET", "/slow", ""));
    wait_for(started_, 1);
    ASSERT_EQ(mine().size(), 1u);
  }  // the client hangs up before the reply
  gate_.open();
  wait_for(finished_, 1);
  wait_table_empty();
}

}  // namespace
}  // namespace tessaly::http
