// The stand-in Ollama server (tests/standins/ollama) for tests of the
// engine's sidecar and of the model server on demand: a program to launch
// as the engine would, told how to behave, and a server of "somebody else"
// on a chosen port.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/src/child_process.h"

namespace tessaly::testing {

using StandinEnv = std::vector<std::pair<std::string, std::string>>;

// The stand-in program itself.
std::filesystem::path ollama_standin();

// Writes an executable at `path` that runs the stand-in with `env` set
// (OLLAMA_STANDIN_MODE, OLLAMA_STANDIN_END_FILE, ...), so a test picks the
// behaviour by the program it hands the engine. Returns `path`.
std::filesystem::path write_ollama_program(const std::filesystem::path& path,
                                           const StandinEnv& env = {});

// Starts the stand-in serving on 127.0.0.1:`port` as another program would
// (not the engine's child), and waits until the port answers.
platform::RunningChild serve_ollama_standin(std::uint16_t port, const StandinEnv& env = {});

// Waits (at most ten seconds) until a connection to `port` opens, or until
// none does; gives whether that state was reached.
bool port_comes_up(std::uint16_t port);
bool port_goes_down(std::uint16_t port);

}  // namespace tessaly::testing
