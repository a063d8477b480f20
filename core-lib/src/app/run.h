// The engine's command line: parses the arguments and runs the command.
#pragma once

namespace tessaly::app {

// Returns the process's exit code; errors travel up as exceptions.
int run(int argc, char** argv);

}  // namespace tessaly::app
