#include "core-lib/src/runtime/events.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <vector>

namespace tessaly::runtime {
namespace {

using Kind = Received::Kind;
using nlohmann::json;

// The events a subscriber can read now, as (name, payload["n"]) pairs.
std::vector<std::pair<std::string, int>> drain(Subscriber& sub) {
  std::vector<std::pair<std::string, int>> out;
  for (auto r = sub.try_recv(); r.kind == Kind::event; r = sub.try_recv()) {
    out.emplace_back(r.event->name(), r.event->payload().value("n", -1));
  }
  return out;
}

TEST(Events, EveryAttachedSubscriberGetsEveryEventInOrder) {
  Sender sender;
  BroadcastEmitter emitter(sender);
  auto a = sender.subscribe();
  auto b = sender.subscribe();
  emitter.emit("asset-status-updated", {{"n", 1}});
  emitter.emit("registry-updated", {{"n", 2}});
  auto late = sender.subscribe();  // opened after two events: sees only later ones
  emitter.emit("questions-changed", {{"n", 3}});

  const std::vector<std::pair<std::string, int>> all = {
      {"asset-status-updated", 1}, {"registry-updated", 2}, {"questions-changed", 3}};
  EXPECT_EQ(drain(a), all);
  EXPECT_EQ(drain(b), all);
  EXPECT_EQ(drain(late), (std::vector<std::pair<std::string, int>>{{"questions-changed", 3}}));
  EXPECT_EQ(a.try_recv().kind, Kind::empty);
}

TEST(Events, EmittingWithNobodyListeningDropsTheEvent) {
  Sender sender;
  BroadcastEmitter emitter(sender);
  emitter.emit("dreamer-started", json::object());
  EXPECT_EQ(sender.send(std::make_shared<const Event>("x", json::object())), 0u);
  auto sub = sender.subscribe();
  EXPECT_EQ(sub.try_recv().kind, Kind::empty);
  EXPECT_EQ(sender.send(std::make_shared<const Event>("y", json::object())), 1u);
}

TEST(Events, ASubscriberThatFallsBehindIsToldHowManyItMissed) {
  Sender sender;  // room for 1024
  auto slow = sender.subscribe();
  auto fast = sender.subscribe();
  int fast_seen = 0;
  for (int n = 0; n < 1024 + 5; ++n) {
    sender.send(std::make_shared<const Event>("tick", json{{"n", n}}));
    if (fast.try_recv().kind == Kind::event) ++fast_seen;
  }
  EXPECT_EQ(fast_seen, 1024 + 5);  // a reader that keeps up loses nothing

  auto r = slow.try_recv();
  ASSERT_EQ(r.kind, Kind::lagged);
  EXPECT_EQ(r.missed, 5u);
  // It goes on from the oldest event still kept, in order, to the newest.
  auto rest = drain(slow);
  ASSERT_EQ(rest.size(), 1024u);
  EXPECT_EQ(rest.front().second, 5);
  EXPECT_EQ(rest.back().second, 1028);
}

TEST(Events, ExactlyFullIsNotLagging) {
  Sender sender(4);
  auto sub = sender.subscribe();
  for (int n = 0; n < 4; ++n) sender.send(std::make_shared<const Event>("e", json{{"n", n}}));
  EXPECT_EQ(drain(sub).size(), 4u);
}

TEST(Events, TheChannelClosesWhenTheLastSenderGoesAfterTheRestIsRead) {
  std::optional<Sender> sender(std::in_place);
  std::optional<Sender> copy = *sender;
  auto sub = sender->subscribe();
  {
    BroadcastEmitter emitter(*sender);
    emitter.emit("last-words", {{"n", 9}});
  }  // the emitter's sending end goes; two remain
  sender.reset();
  EXPECT_EQ(sub.try_recv().kind, Kind::event);
  EXPECT_EQ(sub.try_recv().kind, Kind::empty);  // `copy` still sends
  copy.reset();
  EXPECT_EQ(sub.try_recv().kind, Kind::closed);
}

TEST(Events, WaitingReadersWakeOnEmitAndOnClose) {
  std::optional<Sender> sender(std::in_place);
  auto sub = sender->subscribe();
  auto waited =
      std::async(std::launch::async, [&] { return sub.recv_for(std::chrono::seconds(30)); });
  sender->send(std::make_shared<const Event>("vault-sync-pulled", json{{"n", 1}}));
  auto r = waited.get();
  ASSERT_EQ(r.kind, Kind::event);
  EXPECT_EQ(r.event->name(), "vault-sync-pulled");

  std::atomic<int> woken{0};
  sub.when_ready([&] { ++woken; });
  EXPECT_EQ(woken.load(), 0);
  sender->send(std::make_shared<const Event>("e", json{{"n", 2}}));
  EXPECT_EQ(woken.load(), 1);
  sender->send(std::make_shared<const Event>("e", json{{"n", 3}}));
  EXPECT_EQ(woken.load(), 1);        // a wake fires once
  sub.when_ready([&] { ++woken; });  // something is ready: at once
  EXPECT_EQ(woken.load(), 2);
  drain(sub);

  sub.when_ready([&] { ++woken; });
  sender.reset();
  EXPECT_EQ(woken.load(), 3);
  EXPECT_EQ(sub.recv_for(std::chrono::seconds(30)).kind, Kind::closed);
}

TEST(Events, ConcurrentEmittersLoseNothingAndKeepEachOnesOrder) {
  Sender sender;
  auto sub = sender.subscribe();
  constexpr int kThreads = 4, kEach = 200;  // 800 in all: within the channel's room
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      BroadcastEmitter emitter(sender);
      for (int i = 0; i < kEach; ++i) emitter.emit("e", {{"n", t * 1000 + i}});
    });
  }
  for (auto& th : threads) th.join();
  std::vector<int> last(kThreads, -1);
  int count = 0;
  for (const auto& [name, n] : drain(sub)) {
    ++count;
    EXPECT_GT(n % 1000, last[n / 1000]);
    last[n / 1000] = n % 1000;
  }
  EXPECT_EQ(count, kThreads * kEach);
}

// Nothing else in this test program installs a process channel.
TEST(Events, TheFirstInstalledProcessChannelKeepsReceivingEmitEvent) {
  emit_event("before-any-channel", nullptr);  // dropped, no failure
  Sender first, second;
  Subscriber a = first.subscribe();
  Subscriber b = second.subscribe();
  install_process_event_channel(first);
  install_process_event_channel(second);  // dropped: the first one stays
  emit_event("index-progress", {{"progress", 5}});
  const Received r = a.try_recv();
  ASSERT_EQ(r.kind, Kind::event);
  EXPECT_EQ(r.event->name(), "index-progress");
  EXPECT_EQ(b.try_recv().kind, Kind::empty);
}

}  // namespace
}  // namespace tessaly::runtime
