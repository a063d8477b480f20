// The start-up steps' logger ("tessaly::startup").
#pragma once

#include <spdlog/spdlog.h>

#include <memory>

namespace tessaly::startup {

const std::shared_ptr<spdlog::logger>& startup_log();

}  // namespace tessaly::startup
