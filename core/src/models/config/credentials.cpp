#include "core/src/models/config/credentials.h"

#include "core/src/log.h"
#include "platform/src/credentials.h"

namespace tessaly::models::config {
namespace {

std::string protect(std::string_view clear) {
  return platform::protect(clear);
}

std::optional<std::string> unprotect(std::string stored) {
  if (!platform::is_protected(stored)) return stored;  // written in the clear earlier
  auto clear = platform::unprotect(stored);
  if (!clear) {
    // Never log the value itself.
    log::get("tessaly::models::config")
        ->warn(
            "A protected credential in the configuration cannot be read on this account or "
            "computer; it is treated as absent. Sign in again to store it anew.");
  }
  return clear;
}

}  // namespace

const serial::StringTransform kCredential{protect, unprotect};

}  // namespace tessaly::models::config
