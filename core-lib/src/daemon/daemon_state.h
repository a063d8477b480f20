// The engine's one shared state record, made once by the daemon command and
// shared by std::shared_ptr with every handler, task and worker. It owns the
// event channel and the slots into which services that start later are
// installed. No member is replaced after construction; only what a member's
// own lock or slot holds changes. No code holds two of its locks at once.
//
// Members join as the services they hold are built; so far: the registry
// slot, the event emitter and channel, the start-up stage, the worker names,
// and the flags and times GET /status and /health report.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core-lib/src/runtime/events.h"
#include "core-lib/src/services/registry_index/registry_index.h"

namespace tessaly::services::local_models {
class OllamaSidecar;
}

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
  // The event channel keeps the last 1024 events and becomes the process's
  // channel too (emit_event) unless one was installed before; the start-up
  // stage starts as "Starting…", the registry slot empty, every flag false
  // and the heartbeat and last-active times at the creation time.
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

  // The names of the workers the worker start started. Any thread.
  std::vector<std::string> worker_names() const;
  void set_worker_names(std::vector<std::string> names);

  // Why the captioning circuit opened; reported only while it is open.
  std::optional<std::string> vlm_circuit_reason() const;
  void set_vlm_circuit_reason(std::optional<std::string> reason);

  // Seconds since the GPU dispatcher's last pass: never below 0, and 0 when
  // the clock reads before 1970.
  std::uint64_t heartbeat_age_secs() const;
  // Now, as the stored times count it: seconds since 1970, 0 before 1970.
  static std::uint64_t now_secs();

  // Flags, each changed on its own (never the record as a whole).
  // Set once by an orderly shutdown, never cleared: the engine's loops end
  // when they see it.
  std::atomic<bool> shutting_down{false};
  std::atomic<bool> workers_running{false};
  std::atomic<bool> swiftlm_warming{false};
  std::atomic<bool> vlm_circuit_open{false};
  std::atomic<bool> swiftlm_reload_pending{false};
  // Seconds since 1970 (0 before 1970).
  std::atomic<std::uint64_t> heartbeat_at;
  std::atomic<std::uint64_t> vlm_last_active_at;
  // While this lies in the future no captioning starts on the local model
  // servers; 0: no hold.
  std::atomic<std::uint64_t> local_llm_hold_until{0};
  // Shared handles, so the workers' context can carry them without the
  // whole record.
  const std::shared_ptr<std::atomic<bool>> transcription_active =
      std::make_shared<std::atomic<bool>>(false);
  const std::shared_ptr<std::atomic<bool>> transcription_rescan_requested =
      std::make_shared<std::atomic<bool>>(false);

  // The local model server (Ollama) the engine started or adopted; filled
  // by the worker start and by ensure_ollama_running (ollama_on_demand.h).
  // Its mutex is held only to copy or swap the handle, never while a server
  // starts or is probed, so a slow start never blocks a reader and the slot
  // never holds more than one handle. The swaps give back the handle they
  // did not keep: releasing the last reference stops that server, which
  // blocks, so the caller drops it where blocking is allowed.
  using OllamaHandle = std::shared_ptr<services::local_models::OllamaSidecar>;
  OllamaHandle ollama_server() const;
  // Stores `server` when the slot holds `expected` (by default: when it is
  // empty) and gives back what the slot held; otherwise leaves the slot as
  // it is and gives `server` back.
  OllamaHandle offer_ollama_server(OllamaHandle server, const OllamaHandle& expected = nullptr);
  // Empties the slot; gives what it held.
  OllamaHandle take_ollama_server();

 private:
  mutable std::mutex ollama_mu_;
  OllamaHandle ollama_server_;  // guarded by ollama_mu_

  RegistrySlot registry_;
  runtime::Sender sender_;
  std::shared_ptr<runtime::EventEmitter> events_;
  mutable std::mutex stage_mu_;
  std::optional<std::string> startup_stage_;  // guarded by stage_mu_
  mutable std::mutex names_mu_;
  std::vector<std::string> worker_names_;  // guarded by names_mu_
  mutable std::mutex circuit_mu_;
  std::optional<std::string> vlm_circuit_reason_;  // guarded by circuit_mu_
};

}  // namespace tessaly::daemon
