// The engine's command line: parses the arguments and runs the command.
#pragma once

#include "core/src/environment.h"

namespace tessaly::app {

// Runs the command in `argv` with the start-up context `env` (built once by
// main). Returns the process's exit code; errors travel up as exceptions.
int run(int argc, char** argv, const Environment& env);

}  // namespace tessaly::app
