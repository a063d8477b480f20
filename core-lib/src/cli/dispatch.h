// Runs the parsed command line: sets up the process's logging for the
// chosen command, then runs that command's handler on the calling task.
#pragma once

#include <iosfwd>

#include "core-lib/src/cli/command_line.h"
#include "core-lib/src/runtime/asio.h"
#include "core-lib/src/runtime/runtime.h"
#include "core/src/environment.h"

namespace tessaly::cli {

// The log filter a command runs under: `info` (the default), or `warn` for
// commands whose output another program reads.
enum class LogFilter { info, warn };

// The filter for `cli`'s command (info when there is none).
LogFilter log_filter_for(const Cli& cli);

// Sets the process's logging up with `filter`; only the first call in a
// process has an effect. Thread-safe.
void init_logging(LogFilter filter);

// Sets up logging, then: with no command prints the help text to `out` (a
// failed write is the error); otherwise awaits the command's handler, whose
// human-readable lines go to `err`. Throws the command's error (with its
// context chain) unchanged.
runtime::awaitable<void> dispatch_command(runtime::Runtime& rt, const Environment& env, Cli cli,
                                          std::ostream& out, std::ostream& err);

}  // namespace tessaly::cli
