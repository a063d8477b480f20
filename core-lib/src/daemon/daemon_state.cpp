#include "core-lib/src/daemon/daemon_state.h"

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
    : sender_(runtime::Sender::kDefaultCapacity),
      events_(std::make_shared<runtime::BroadcastEmitter>(sender_)),
      startup_stage_("Starting…") {}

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

}  // namespace tessaly::daemon
