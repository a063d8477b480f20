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
  if (auto clear = platform::unprotect(stored)) return clear;
  // Never log the value itself.
  log::get("tessaly::models::config")
      ->warn(
          "A credential in the configuration is marked as protected but cannot be opened on this "
          "account or computer; it is kept as it is. If it was stored on another computer, sign "
          "in again to store it anew.");
  return stored;
}

}  // namespace

const serial::StringTransform kCredential{protect, unprotect};

}  // namespace tessaly::models::config
