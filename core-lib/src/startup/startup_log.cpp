#include "core-lib/src/startup/startup_log.h"

#include "core/src/log.h"

namespace tessaly::startup {

const std::shared_ptr<spdlog::logger>& startup_log() {
  static const auto logger = log::get("tessaly::startup");
  return logger;
}

}  // namespace tessaly::startup
