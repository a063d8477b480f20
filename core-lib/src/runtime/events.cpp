#include "core-lib/src/runtime/events.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace tessaly::runtime {

namespace detail {

struct Channel {
  explicit Channel(std::size_t capacity) : ring(capacity > 0 ? capacity : 1) {}

  std::mutex mu;
  std::condition_variable ready;
  // Event number n lives in ring[n % ring.size()] until overwritten.
  std::vector<std::shared_ptr<const Event>> ring;        // guarded by mu
  std::uint64_t head = 0;                                // guarded by mu: number of the next event
  std::size_t senders = 0;                               // guarded by mu
  std::size_t subscribers = 0;                           // guarded by mu
  std::uint64_t next_subscriber_id = 0;                  // guarded by mu
  std::map<std::uint64_t, std::function<void()>> wakes;  // guarded by mu, by subscriber id

  std::uint64_t oldest_kept() const { return head > ring.size() ? head - ring.size() : 0; }

  // Takes every pending wake, to be called once the lock is released: any
  // new event or the close makes every waiting subscriber ready.
  std::vector<std::function<void()>> take_wakes() {
    std::vector<std::function<void()>> out;
    out.reserve(wakes.size());
    for (auto& [id, wake] : wakes) out.push_back(std::move(wake));
    wakes.clear();
    return out;
  }
};

}  // namespace detail

namespace {

void call_all(const std::vector<std::function<void()>>& wakes) {
  for (const auto& wake : wakes) wake();
}

}  // namespace

Event::Event(std::string name, nlohmann::json payload)
    : name_(std::move(name)),
      payload_(std::make_unique<const nlohmann::json>(std::move(payload))) {}

Event::~Event() = default;

const nlohmann::json& Event::payload() const {
  return *payload_;
}

// ---- Subscriber

Subscriber::Subscriber(std::shared_ptr<detail::Channel> channel) : channel_(std::move(channel)) {
  std::lock_guard lock(channel_->mu);
  ++channel_->subscribers;
  id_ = channel_->next_subscriber_id++;
  next_ = channel_->head;
}

Subscriber::Subscriber(Subscriber&& other) noexcept
    : channel_(std::move(other.channel_)), id_(other.id_), next_(other.next_) {}

Subscriber& Subscriber::operator=(Subscriber&& other) noexcept {
  if (this != &other) {
    detach();
    channel_ = std::move(other.channel_);
    id_ = other.id_;
    next_ = other.next_;
  }
  return *this;
}

Subscriber::~Subscriber() {
  detach();
}

void Subscriber::detach() {
  if (!channel_) return;
  {
    std::lock_guard lock(channel_->mu);
    --channel_->subscribers;
    channel_->wakes.erase(id_);
  }
  channel_.reset();
}

namespace {

// The next thing for a subscriber at `next`; the caller holds the lock.
Received take(detail::Channel& ch, std::uint64_t& next) {
  Received r;
  if (next < ch.oldest_kept()) {
    r.kind = Received::Kind::lagged;
    r.missed = ch.oldest_kept() - next;
    next = ch.oldest_kept();
  } else if (next < ch.head) {
    r.kind = Received::Kind::event;
    r.event = ch.ring[next % ch.ring.size()];
    ++next;
  } else if (ch.senders == 0) {
    r.kind = Received::Kind::closed;
  }
  return r;
}

}  // namespace

Received Subscriber::try_recv() {
  std::lock_guard lock(channel_->mu);
  return take(*channel_, next_);
}

Received Subscriber::recv_for(std::chrono::milliseconds timeout) {
  std::unique_lock lock(channel_->mu);
  channel_->ready.wait_for(lock, timeout,
                           [&] { return next_ < channel_->head || channel_->senders == 0; });
  return take(*channel_, next_);
}

void Subscriber::when_ready(std::function<void()> wake) {
  {
    std::lock_guard lock(channel_->mu);
    if (next_ >= channel_->head && channel_->senders > 0) {
      channel_->wakes[id_] = std::move(wake);
      return;
    }
  }
  wake();
}

// ---- Sender

Sender::Sender(std::size_t capacity) : channel_(std::make_shared<detail::Channel>(capacity)) {
  channel_->senders = 1;
}

Sender::Sender(const Sender& other) : channel_(other.channel_) {
  if (!channel_) return;
  std::lock_guard lock(channel_->mu);
  ++channel_->senders;
}

Sender& Sender::operator=(const Sender& other) {
  if (this != &other) {
    Sender copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Sender::Sender(Sender&& other) noexcept : channel_(std::move(other.channel_)) {}

Sender& Sender::operator=(Sender&& other) noexcept {
  if (this != &other) {
    release();
    channel_ = std::move(other.channel_);
  }
  return *this;
}

Sender::~Sender() {
  release();
}

void Sender::release() {
  if (!channel_) return;
  std::vector<std::function<void()>> wakes;
  {
    std::lock_guard lock(channel_->mu);
    if (--channel_->senders == 0) wakes = channel_->take_wakes();
  }
  channel_->ready.notify_all();
  call_all(wakes);
  channel_.reset();
}

std::size_t Sender::send(std::shared_ptr<const Event> event) const {
  std::vector<std::function<void()>> wakes;
  std::size_t receivers = 0;
  {
    std::lock_guard lock(channel_->mu);
    receivers = channel_->subscribers;
    if (receivers == 0) return 0;
    channel_->ring[channel_->head % channel_->ring.size()] = std::move(event);
    ++channel_->head;
    wakes = channel_->take_wakes();
  }
  channel_->ready.notify_all();
  call_all(wakes);
  return receivers;
}

Subscriber Sender::subscribe() const {
  return Subscriber(channel_);
}

std::size_t Sender::subscriber_count() const {
  std::lock_guard lock(channel_->mu);
  return channel_->subscribers;
}

// ---- BroadcastEmitter

void BroadcastEmitter::emit(std::string_view name, nlohmann::json payload) {
  sender_.send(std::make_shared<const Event>(std::string(name), std::move(payload)));
}

namespace {

std::mutex g_process_channel_mu;
std::optional<Sender> g_process_channel;  // guarded by g_process_channel_mu; set once

}  // namespace

void install_process_event_channel(Sender sender) {
  std::lock_guard lock(g_process_channel_mu);
  if (!g_process_channel) g_process_channel.emplace(std::move(sender));
}

void emit_event(std::string_view name, nlohmann::json payload) {
  std::optional<Sender> sender;
  {
    std::lock_guard lock(g_process_channel_mu);
    sender = g_process_channel;
  }
  if (sender) sender->send(std::make_shared<const Event>(std::string(name), std::move(payload)));
}

}  // namespace tessaly::runtime
