// The request layer, exercised over the real HTTP listener on 127.0.0.1 with
// a plain socket client, with short deadlines and few permits.
#include "core-lib/src/http/request_layer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core-lib/src/http/http_server.h"
#include "core/src/error.h"
#include "core/src/log.h"
#include "http_test_client.h"
#include "runtime_test_support.h"

namespace tessaly::http {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using runtime::Runtime;
using runtime::RuntimeOptions;
using runtime::testing::workers;
using testing::call;
using testing::call_async;
using testing::Connection;
using testing::HttpReply;
using testing::parse_reply;
using testing::request_text;

const json kBusy = {{"ok", false}, {"error", kBusyMessage}};

// ---- the server under test

class RequestLayerTest : public ::testing::Test {
 protected:
  void start(RequestLayerConfig layer) {
    runtime_ = std::make_unique<Runtime>(
        RuntimeOptions{.worker_threads = 2, .blocking = {.max_threads = 16, .max_queued = 64}});
    server_ = std::make_unique<HttpServer>(*runtime_, ServerOptions{.layer = layer},
                                           [this](const Request& r) { return handle(r); });
    port_ = server_->start();
  }

  void TearDown() override {
    open_gate();
    server_.reset();
    runtime_.reset();  // joins the pool, so every handler has returned
  }

  // "/block" and "/status/" wait at the gate; every handler but the status
  // probe's counts as started.
  Reply handle(const Request& r) {
    if (r.path == "/status") return Reply::json({{"ok", true}, {"query", r.query}});
    note_started();
    if (r.path == "/echo") {
      return Reply::json({{"method", r.method},
                          {"path", r.path},
                          {"query", r.query},
                          {"body", r.body},
                          {"probe", r.header("x-probe").value_or("")}});
    }
    if (r.path == "/block" || r.path == "/status/") {
      wait_gate();
      std::lock_guard lock(mu_);
      abandoned_seen_ += r.abandoned() ? 1 : 0;
      ++finished_;
      cv_.notify_all();
      return Reply::json({{"ok", true}});
    }
    if (r.path == "/fail") {
      throw Error("Failed to open the registry index", std::runtime_error("database is locked"));
    }
    return Reply::error(404, "no such route");
  }

  void note_started() {
    std::lock_guard lock(mu_);
    ++started_;
    cv_.notify_all();
  }
  void wait_started(int n) {
    std::unique_lock lock(mu_);
    ASSERT_TRUE(cv_.wait_for(lock, 30s, [&] { return started_ >= n; }));
  }
  void wait_finished(int n) {
    std::unique_lock lock(mu_);
    ASSERT_TRUE(cv_.wait_for(lock, 30s, [&] { return finished_ >= n; }));
  }
  void open_gate() {
    std::lock_guard lock(mu_);
    gate_open_ = true;
    cv_.notify_all();
  }
  void wait_gate() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return gate_open_; });
  }
  int started() {
    std::lock_guard lock(mu_);
    return started_;
  }

  std::mutex mu_;
  std::condition_variable cv_;
  bool gate_open_ = false;  // guarded by mu_
  int started_ = 0;         // guarded by mu_
  int finished_ = 0;        // guarded by mu_
  int abandoned_seen_ = 0;  // guarded by mu_

  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<HttpServer> server_;
  std::uint16_t port_ = 0;
};

TEST_F(RequestLayerTest, ARequestMakesTheRoundTrip) {
  start({});
  auto r = call(port_, "POST", "/echo?since=2024-05-01&x=1", "{\"file_path\":\"a.md\"}",
                "X-Probe: yes\r\n");
  ASSERT_EQ(r.status, 200) << r.head;
  EXPECT_NE(r.head.find("Content-Type: application/json"), std::string::npos) << r.head;
  EXPECT_EQ(r.json_body(), (json{{"method", "POST"},
                                 {"path", "/echo"},
                                 {"query", "since=2024-05-01&x=1"},
                                 {"body", "{\"file_path\":\"a.md\"}"},
                                 {"probe", "yes"}}));
  EXPECT_EQ(call(port_, "GET", "/nowhere").status, 404);
}

TEST_F(RequestLayerTest, AConnectionServesRequestsOneAfterAnother) {
  start({});
  Connection c(port_);
  c.send(
      "GET /echo?n=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
      "HEAD /echo?n=2 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
      "POST /echo?n=3 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n"
      "Connection: close\r\n\r\nhi");
  const auto raw = c.read_all();
  auto count = [&](std::string_view needle) {
    int n = 0;
    for (auto at = raw.find(needle); at != std::string::npos; at = raw.find(needle, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("HTTP/1.1 200"), 3) << raw;
  // The reply to HEAD carries no body, so the third reply follows its head.
  EXPECT_EQ(count("\"query\":\"n="), 2) << raw;
  EXPECT_EQ(parse_reply(raw.substr(raw.rfind("HTTP/1.1 200"))).json_body()["body"], "hi");
}

TEST_F(RequestLayerTest, AHandlerStillRunningAtTheDeadlineIsAnsweredBusy) {
  log::Capture logs;
  start({.deadline = 100ms});
  auto r = call(port_, "POST", "/block?x=1", "{}");
  EXPECT_EQ(r.status, 503);
  EXPECT_EQ(r.json_body(), kBusy);
  EXPECT_EQ(logs.find(spdlog::level::warn,
                      "off_the_workers: /block ran past 0s: answered 503, its thread given back")
                .size(),
            1u);
  // The handler runs on to its end and can see that nobody waits for it.
  open_gate();
  wait_finished(1);
  std::lock_guard lock(mu_);
  EXPECT_EQ(abandoned_seen_, 1);
}

TEST_F(RequestLayerTest, ARequestWaitsForAPermitAndRunsOnceOneFrees) {
  start({.deadline = 60s, .permits = 2});
  auto a = call_async(port_, "GET", "/block");
  auto b = call_async(port_, "GET", "/block");
  wait_started(2);
  auto c = call_async(port_, "POST", "/echo?third");

  // The probe answers at once while every permit is taken.
  auto status = call(port_, "GET", "/status");
  EXPECT_EQ(status.status, 200);
  EXPECT_EQ(started(), 2);  // the third has not begun
  EXPECT_EQ(c.wait_for(0s), std::future_status::timeout);

  open_gate();
  EXPECT_EQ(a.get().status, 200);
  EXPECT_EQ(b.get().status, 200);
  auto third = c.get();
  EXPECT_EQ(third.status, 200);
  EXPECT_EQ(third.json_body()["query"], "third");
}

TEST_F(RequestLayerTest, ARequestStillWaitingForAPermitAtTheDeadlineIsAnsweredBusy) {
  log::Capture logs;
  start({.deadline = 150ms, .permits = 2});
  auto a = call_async(port_, "GET", "/block");
  auto b = call_async(port_, "GET", "/block");
  wait_started(2);
  auto third = call(port_, "POST", "/echo", "payload");
  EXPECT_EQ(third.status, 503);
  EXPECT_EQ(third.json_body(), kBusy);
  EXPECT_EQ(started(), 2);  // its handler never ran
  EXPECT_EQ(logs.find(spdlog::level::warn, "off_the_workers: /echo ran past").size(), 1u);
  EXPECT_EQ(a.get().status, 503);
  EXPECT_EQ(b.get().status, 503);
}

TEST_F(RequestLayerTest, OnlyTheStatusPathSkipsThePermits) {
  start({.deadline = 150ms, .permits = 1});
  auto holder = call_async(port_, "GET", "/block");
  wait_started(1);
  struct Row {
    const char* method;
    const char* target;
    int status;
  };
  const Row rows[] = {
      {"GET", "/status", 200},  {"GET", "/status?verbose=1", 200}, {"POST", "/status", 200},
      {"HEAD", "/status", 200}, {"GET", "/status/", 503},  // another path: it waits for the permit
  };
  for (const auto& row : rows) {
    EXPECT_EQ(call(port_, row.method, row.target).status, row.status)
        << row.method << " " << row.target;
  }
  EXPECT_EQ(holder.get().status, 503);
}

TEST_F(RequestLayerTest, ABodyOverTheLimitIsRefused) {
  start({.permits = 1, .body_limit = 1024});
  auto at_limit = call(port_, "POST", "/echo", std::string(1024, 'a'));
  ASSERT_EQ(at_limit.status, 200);
  EXPECT_EQ(at_limit.json_body()["body"].get<std::string>().size(), 1024u);

  auto expect_refused = [](const HttpReply& r, const char* what) {
    EXPECT_EQ(r.status, 400) << what;
    if (r.status != 400) return;
    EXPECT_EQ(r.json_body()["ok"], false) << what;
    EXPECT_TRUE(
        r.json_body()["error"].get<std::string>().starts_with("could not read the request: "))
        << what << ": " << r.body;
  };
  expect_refused(call(port_, "POST", "/echo", std::string(1025, 'a')), "declared length");

  // A chunked body declares no length: the limit stops the read itself.
  Connection c(port_);
  c.send(
      "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
      "401\r\n" +
      std::string(1025, 'b') + "\r\n0\r\n\r\n");
  expect_refused(parse_reply(c.read_all()), "chunked");

  expect_refused(call(port_, "POST", "/status", std::string(kStatusBodyLimit + 1, 's')),
                 "status probe");
  EXPECT_EQ(started(), 1);  // only the request within the limit reached its handler
}

TEST_F(RequestLayerTest, AnOversizedBodyIsRefusedWithoutWaitingForAPermit) {
  start({.deadline = 60s, .permits = 1, .body_limit = 1024});
  auto holder = call_async(port_, "GET", "/block");
  wait_started(1);
  EXPECT_EQ(call(port_, "POST", "/echo", std::string(5000, 'x')).status, 400);
  open_gate();
  EXPECT_EQ(holder.get().status, 200);
}

// A waiting upload costs no memory: the server asks for the body only once
// the request holds a permit.
TEST_F(RequestLayerTest, TheBodyIsReadOnlyAfterAPermitIsTaken) {
  start({.deadline = 60s, .permits = 1});
  auto holder = call_async(port_, "GET", "/block");
  wait_started(1);

  Connection upload(port_);
  upload.send(
      "POST /echo HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: 5\r\n"
      "Expect: 100-continue\r\n\r\n");
  EXPECT_EQ(call(port_, "GET", "/status").status, 200);  // the server has moved on meanwhile
  EXPECT_FALSE(upload.has_data_now());                   // no invitation to send yet

  open_gate();
  EXPECT_NE(upload.read_until("\r\n\r\n").find("HTTP/1.1 100 Continue"), std::string::npos);
  upload.send("hello");
  auto r = parse_reply(upload.read_all());
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.json_body()["body"], "hello");
  EXPECT_EQ(holder.get().status, 200);
}

TEST_F(RequestLayerTest, ABodyStillArrivingAtTheDeadlineIsAnsweredBusy) {
  log::Capture logs;
  start({.deadline = 100ms});
  Connection slow(port_);
  slow.send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\nonly ten b");
  auto r = parse_reply(slow.read_all());
  EXPECT_EQ(r.status, 503);
  EXPECT_EQ(r.json_body(), kBusy);
  EXPECT_EQ(started(), 0);
  EXPECT_EQ(logs.find(spdlog::level::warn, "off_the_workers: /echo ran past").size(), 1u);
}

TEST_F(RequestLayerTest, AHandlerThatThrowsIsAnsweredWithItsError) {
  start({});
  auto r = call(port_, "GET", "/fail");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.json_body()["ok"], false);
  EXPECT_NE(r.body.find("database is locked"), std::string::npos) << r.body;
  // The permit came back: the next request runs.
  EXPECT_EQ(call(port_, "GET", "/echo").status, 200);
}

TEST_F(RequestLayerTest, AnUnreadableRequestIsAnswered400) {
  start({});
  Connection c(port_);
  c.send("THIS IS NOT HTTP\r\n\r\n");
  auto r = parse_reply(c.read_all());
  EXPECT_EQ(r.status, 400);
  EXPECT_TRUE(
      r.json_body()["error"].get<std::string>().starts_with("could not read the request: "));
}

TEST(HttpServer, APortInUseIsReportedWithTheAddress) {
  Runtime rt(workers(1));
  HttpServer first(rt, {}, [](const Request&) { return Reply{}; });
  const auto port = first.start();
  ServerOptions same_port;
  same_port.port = port;
  HttpServer second(rt, same_port, [](const Request&) { return Reply{}; });
  try {
    second.start();
    FAIL() << "expected the second server to fail";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Failed to listen on 127.0.0.1:" + std::to_string(port));
  }
}

}  // namespace
}  // namespace tessaly::http
