// Named events with a JSON payload, broadcast to every subscriber attached
// when they are sent (progress stream, listening routes, the command line's
// follower). Senders never wait: the channel keeps the last `capacity`
// events, and a subscriber that falls further behind is told how many it
// missed and goes on from the oldest event still kept.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace tessaly::runtime {

// One event: a kebab-case name ("asset-status-updated") and a payload.
// Immutable once sent; subscribers share it.
class Event {
 public:
  Event(std::string name, nlohmann::json payload);
  ~Event();
  const std::string& name() const { return name_; }
  const nlohmann::json& payload() const;

 private:
  std::string name_;
  std::unique_ptr<const nlohmann::json> payload_;
};

// The shared state's way to report events. Any thread may emit at any time.
class EventEmitter {
 public:
  virtual ~EventEmitter() = default;
  // Never blocks and never fails; an event nobody listens to is dropped.
  virtual void emit(std::string_view name, nlohmann::json payload) = 0;
};

namespace detail {
struct Channel;
}

// What a subscriber got.
struct Received {
  enum class Kind {
    event,   // `event` holds the next event
    empty,   // nothing new yet (try_recv, or recv_for timed out)
    lagged,  // `missed` events were overwritten before they were read
    closed,  // every sender is gone and every event has been read
  };
  Kind kind = Kind::empty;
  std::shared_ptr<const Event> event;
  std::uint64_t missed = 0;
};

// One subscriber's view of the channel: it receives each event sent after it
// subscribed, in order. Use from one thread at a time. Move-only; a
// moved-from subscriber may only be assigned to or destroyed.
class Subscriber {
 public:
  explicit Subscriber(std::shared_ptr<detail::Channel> channel);
  Subscriber(Subscriber&&) noexcept;
  Subscriber& operator=(Subscriber&&) noexcept;
  ~Subscriber();

  Received try_recv();
  // Waits up to `timeout` for something to receive.
  Received recv_for(std::chrono::milliseconds timeout);
  // Calls `wake` once, from whichever thread makes it true (possibly this
  // one, at once), when try_recv would return something other than empty.
  // For asynchronous readers, which then post to their own executor. A
  // later call replaces a wake that has not fired yet.
  void when_ready(std::function<void()> wake);

 private:
  void detach();
  std::shared_ptr<detail::Channel> channel_;
  std::uint64_t id_ = 0;    // names this subscriber's wake in the channel
  std::uint64_t next_ = 0;  // number of the next event to read
};

// The sending end. Copies share the channel; when the last sender goes, the
// channel closes for its subscribers (after they have read what is left).
class Sender {
 public:
  static constexpr std::size_t kDefaultCapacity = 1024;
  explicit Sender(std::size_t capacity = kDefaultCapacity);
  Sender(const Sender&);
  Sender& operator=(const Sender&);
  Sender(Sender&&) noexcept;
  Sender& operator=(Sender&&) noexcept;
  ~Sender();

  // Puts the event on the channel for every subscriber attached now and
  // returns how many there were; with none, the event is dropped.
  std::size_t send(std::shared_ptr<const Event> event) const;
  Subscriber subscribe() const;
  std::size_t subscriber_count() const;

 private:
  void release();
  std::shared_ptr<detail::Channel> channel_;
};

// The emitter the engine's shared state installs: every event goes on the
// event broadcast channel.
class BroadcastEmitter final : public EventEmitter {
 public:
  explicit BroadcastEmitter(Sender sender) : sender_(std::move(sender)) {}
  void emit(std::string_view name, nlohmann::json payload) override;
  const Sender& sender() const { return sender_; }

 private:
  Sender sender_;
};

// The process-wide sending end, for code that has no shared state at hand.
// Only the first installation counts; later ones are dropped. Any thread.
void install_process_event_channel(Sender sender);
// Sends on the installed channel; before any installation, or with no
// subscriber, the event is dropped. Never waits, never fails.
void emit_event(std::string_view name, nlohmann::json payload);

}  // namespace tessaly::runtime
