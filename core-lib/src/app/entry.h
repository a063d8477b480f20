// The engine's process entry: parse the command line, fix Claude Code's
// configuration folder, create the runtime, run the command on it, and turn
// the outcome into the exit status:
//   0   success; also help, version, and no command at all (help printed)
//   1   the command failed: one line "Error: <the whole context chain>"
//   2   the command line does not parse: the parser's message and usage
//   101 an internal failure: the runtime or the environment could not be
//       set up, a failure that is not an error, or the error line could not
//       be written
#pragma once

#include <iosfwd>
#include <optional>

#include "core-lib/src/cli/command_line.h"

namespace tessaly::app {

inline constexpr int kExitError = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInternal = 101;

// The parsed command line, or the exit status of a parse that ends the
// process: 0 after help or version text (on `out`), 2 after a parse failure
// (the message with usage on `err`). Touches nothing else. Argument 0 names
// the program in usage lines (its file name).
struct ParsedCommandLine {
  std::optional<cli::Cli> cli;
  int exit_status = 0;
};
ParsedCommandLine parse_command_line(int argc, const char* const* argv, std::ostream& out,
                                     std::ostream& err);

// Writes "Error: " and the whole context chain of `e` as one line; false
// when the line could not be written.
bool report_error(const std::exception& e, std::ostream& err);

// main's whole body, in order. Ends the process itself when the command
// fails (status 1, without shutting the runtime down: spawned tasks and
// blocking jobs are abandoned) or on an internal failure (101); otherwise
// returns the exit status once the runtime is shut down.
int run_engine(int argc, char** argv);

}  // namespace tessaly::app
