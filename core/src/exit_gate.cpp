#include "core/src/exit_gate.h"

#include <system_error>
#include <utility>

namespace tessaly {

ExitGate::Pass::Pass(Pass&& other) noexcept
    : gate_(std::exchange(other.gate_, nullptr)), id_(other.id_) {}

ExitGate::Pass::~Pass() {
  if (gate_) gate_->leave(id_);
}

std::optional<ExitGate::Pass> ExitGate::enter(std::vector<std::filesystem::path> leftovers) {
  std::lock_guard lock(mu_);
  if (closed_) return std::nullopt;
  const std::uint64_t id = next_id_++;
  open_.emplace(id, std::move(leftovers));
  return Pass(this, id);
}

void ExitGate::close() {
  std::lock_guard lock(mu_);
  closed_ = true;
}

bool ExitGate::closed() const {
  std::lock_guard lock(mu_);
  return closed_;
}

std::size_t ExitGate::writers() const {
  std::lock_guard lock(mu_);
  return open_.size();
}

void ExitGate::remove_leftovers() {
  std::vector<std::filesystem::path> paths;
  {
    std::lock_guard lock(mu_);
    for (const auto& [id, leftovers] : open_) {
      paths.insert(paths.end(), leftovers.begin(), leftovers.end());
    }
  }
  // Outside the lock: file removal is slow I/O, and the passes' paths are
  // copies.
  for (const auto& p : paths) {
    std::error_code ignored;
    std::filesystem::remove(p, ignored);
  }
}

void ExitGate::leave(std::uint64_t id) {
  std::lock_guard lock(mu_);
  open_.erase(id);
}

ExitGate& exit_gate() {
  static ExitGate gate;
  return gate;
}

}  // namespace tessaly
