#include "core-lib/src/daemon/daemon_state.h"

#include <chrono>
#include <utility>

#include "core-lib/src/services/local_models/ollama_sidecar.h"
#include "core/src/clock.h"

namespace tessaly::daemon {

RegistrySlot::RegistryRead::RegistryRead(RegistryRead&& other) noexcept
    : slot_(other.slot_), index_(std::move(other.index_)) {
  other.slot_ = nullptr;
}

RegistrySlot::RegistryRead::~RegistryRead() {
  if (!slot_) return;
  {
    std::lock_guard lock(slot_->mu_);
    --slot_->readers_;
  }
  slot_->released_.notify_all();
}

RegistrySlot::RegistryRead RegistrySlot::read() {
  std::lock_guard lock(mu_);
  ++readers_;
  return RegistryRead(this, index_);
}

void RegistrySlot::install(IndexPtr index) {
  IndexPtr old;
  {
    std::unique_lock lock(mu_);
    released_.wait(lock, [&] { return readers_ == 0; });
    old = std::exchange(index_, std::move(index));
  }
  // The old handle (and its connection, if this was the last holder) goes
  // outside the lock.
}

DaemonState::DaemonState()
    : heartbeat_at(now_secs()),
      vlm_last_active_at(now_secs()),
      sender_(runtime::Sender::kDefaultCapacity),
      events_(std::make_shared<runtime::BroadcastEmitter>(sender_)),
      startup_stage_("Starting…") {
  runtime::install_process_event_channel(sender_);
}

std::uint64_t DaemonState::now_secs() {
  const auto since = clock().now().time_since_epoch();
  if (since.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::floor<std::chrono::seconds>(since).count());
}

std::uint64_t DaemonState::heartbeat_age_secs() const {
  const std::uint64_t now = now_secs();
  const std::uint64_t beat = heartbeat_at.load();
  return now > beat ? now - beat : 0;
}

std::vector<std::string> DaemonState::worker_names() const {
  std::lock_guard lock(names_mu_);
  return worker_names_;
}

void DaemonState::set_worker_names(std::vector<std::string> names) {
  std::lock_guard lock(names_mu_);
  worker_names_ = std::move(names);
}

std::optional<std::string> DaemonState::vlm_circuit_reason() const {
  std::lock_guard lock(circuit_mu_);
  return vlm_circuit_reason_;
}

void DaemonState::set_vlm_circuit_reason(std::optional<std::string> reason) {
  std::lock_guard lock(circuit_mu_);
  vlm_circuit_reason_ = std::move(reason);
}

std::optional<std::string> DaemonState::startup_stage() const {
  std::lock_guard lock(stage_mu_);
  return startup_stage_;
}

void DaemonState::set_startup_stage(std::optional<std::string_view> stage) {
  std::optional<std::string> copy;
  if (stage) copy.emplace(*stage);
  std::lock_guard lock(stage_mu_);
  startup_stage_ = std::move(copy);
}

DaemonState::OllamaHandle DaemonState::ollama_server() const {
  std::lock_guard lock(ollama_mu_);
  return ollama_server_;
}

DaemonState::OllamaHandle DaemonState::offer_ollama_server(OllamaHandle server,
                                                           const OllamaHandle& expected) {
  std::lock_guard lock(ollama_mu_);
  if (ollama_server_ != expected) return server;
  return std::exchange(ollama_server_, std::move(server));
}

DaemonState::OllamaHandle DaemonState::take_ollama_server() {
  std::lock_guard lock(ollama_mu_);
  return std::exchange(ollama_server_, nullptr);
}

}  // namespace tessaly::daemon
