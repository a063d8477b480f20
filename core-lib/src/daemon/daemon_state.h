// The engine's one shared state record, made once by the daemon command and
// shared by std::shared_ptr with every handler, task and worker. It owns the
// event channel and the slots into which services that start later are
// installed. No member is replaced after construction; only what a member's
// own lock or slot holds changes. No code holds two of its locks at once.
//
// Members join as the services they hold are built; so far: the registry
// slot, the event emitter and channel, and the start-up stage.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core-lib/src/runtime/events.h"
#include "core-lib/src/services/registry_index/registry_index.h"

namespace tessaly::daemon {

// The slot of the shared registry index. Readers hold a RegistryRead for as
// long as they work with the index; installing another index waits until no
// reader holds one, so a task never sees the index change under it.
class RegistrySlot {
 public:
  using IndexPtr = std::shared_ptr<services::registry_index::RegistryIndex>;

  class RegistryRead {
   public:
    RegistryRead(RegistryRead&&) noexcept;
    RegistryRead& operator=(RegistryRead&&) = delete;
    RegistryRead(const RegistryRead&) = delete;
    // Releases the read from whichever thread the holder is on.
    ~RegistryRead();
    // The installed index; null when the slot is empty.
    const IndexPtr& index() const { return index_; }

   private:
    friend class RegistrySlot;
    RegistryRead(RegistrySlot* slot, IndexPtr index) : slot_(slot), index_(std::move(index)) {}
    RegistrySlot* slot_;
    IndexPtr index_;
  };

  // Never blocks: any number of reads at once.
  RegistryRead read();
  // Blocks until no read is held, then puts `index` in place of what the
  // slot held. Call from blocking code (a pool thread), never on the
  // runtime's threads.
  void install(IndexPtr index);

 private:
  std::mutex mu_;
  std::condition_variable released_;
  std::size_t readers_ = 0;  // guarded by mu_
  IndexPtr index_;           // guarded by mu_
};

class DaemonState {
 public:
  // The event channel keeps the last 1024 events; the start-up stage starts
  // as "Starting…" and the registry slot empty.
  DaemonState();
  DaemonState(const DaemonState&) = delete;
  DaemonState& operator=(const DaemonState&) = delete;

  RegistrySlot& registry() { return registry_; }

  // Puts a named event on the channel; never waits, never fails.
  runtime::EventEmitter& events() { return *events_; }
  const std::shared_ptr<runtime::EventEmitter>& events_handle() const { return events_; }
  // A new receiver of every event sent from now on (the progress stream).
  runtime::Subscriber subscribe() const { return sender_.subscribe(); }
  std::size_t event_subscriber_count() const { return sender_.subscriber_count(); }

  // What the engine is busy with while it starts, as GET /status shows it;
  // none once start-up is over. Any thread.
  std::optional<std::string> startup_stage() const;
  void set_startup_stage(std::optional<std::string_view> stage);

 private:
  RegistrySlot registry_;
  runtime::Sender sender_;
  std::shared_ptr<runtime::EventEmitter> events_;
  mutable std::mutex stage_mu_;
  std::optional<std::string> startup_stage_;  // guarded by stage_mu_
};

}  // namespace tessaly::daemon
