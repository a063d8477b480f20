// The tie to the desktop shell's process: an engine the shell started (with
// KW_APP_PID) ends when the shell's process is gone.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/src/environment.h"
#include "platform/src/shutdown_signals.h"

namespace tessaly::cli {

// The process id in a KW_APP_PID value: white space around it removed, an
// optional leading "+", then only decimal digits of an unsigned 32-bit
// number. None for anything else (empty, a sign "-", letters, too large).
std::optional<std::uint32_t> parse_app_pid(std::string_view text);

// A handle to wait on the process that env.app_pid names; none when the
// variable is unset or malformed or the process cannot be opened (the id 0,
// a process that has ended).
std::optional<platform::ProcessHandle> tie_to_app(const Environment& env);

// How the start-up log line names the handle.
std::string_view app_handle_label();

}  // namespace tessaly::cli
