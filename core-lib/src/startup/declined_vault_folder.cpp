#include "core-lib/src/startup/declined_vault_folder.h"

#include <mutex>
#include <shared_mutex>
#include <utility>

namespace tessaly::startup {
namespace {

std::shared_mutex slot_mu;
std::optional<std::string> slot;  // guarded by slot_mu

}  // namespace

void set_declined_vault_folder(std::string folder) {
  std::unique_lock lock(slot_mu);
  slot = std::move(folder);
}

std::optional<std::string> declined_vault_folder() {
  std::shared_lock lock(slot_mu);
  return slot;
}

void reset_declined_vault_folder_for_testing() {
  std::unique_lock lock(slot_mu);
  slot.reset();
}

}  // namespace tessaly::startup
