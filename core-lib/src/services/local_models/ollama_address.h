// Where the local Ollama server listens. Every answer comes from the port
// file the sidecar publishes (ollama.port, shared by all engines of the
// user), checked against the ports the engine may use and against what
// really answers there, with a scan of those ports and of the person's own
// server as fall-backs. Nothing stays in memory: every call reads and
// probes again.
//
// All functions block (file reads, connections) and never fail; any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace tessaly::services::local_models {

// The first sidecar port and the default when no server is found.
inline constexpr std::uint16_t kOllamaDefaultPort = 21434;
// Where an Ollama that the person installed listens.
inline constexpr std::uint16_t kUserOllamaPort = 11434;

// The ports and the port file the engine uses. Tests give ports and a
// folder of their own, so they never meet the person's servers.
struct OllamaAddress {
  // `ollama.port`: the port in decimal, no line end.
  std::filesystem::path port_file;
  // The sidecar's ports in the order they are tried; the first is the
  // default.
  std::vector<std::uint16_t> sidecar_ports;
  // The person's own server, adopted when no sidecar port has one.
  std::uint16_t user_port = kUserOllamaPort;
  // How long a probe waits for a connection to open.
  std::chrono::milliseconds probe_limit{300};
};

// The engine's own address: `ollama.port` in `cache_folder` (the per-user
// cache folder), the sidecar ports 21434 then 21460 to 21474, the person's
// server on 11434.
OllamaAddress default_ollama_address(const std::filesystem::path& cache_folder);

// Whether a TCP connection to 127.0.0.1:`port` opens within the limit;
// nothing is sent.
bool port_answers(std::uint16_t port, std::chrono::milliseconds limit);

// Whether an Ollama server listens on `port`: the port answers and the
// server replies to GET /api/version with a success status.
bool ollama_listening(const OllamaAddress& address, std::uint16_t port);

// The port of a running local Ollama server, or none: the port file's port
// when it is one we may use and a server listens there, else the first
// sidecar port with a server, else the person's own server.
std::optional<std::uint16_t> ollama_port(const OllamaAddress& address);

// The port file's number: white space around it and one leading "+" are
// allowed; none when the file is missing, unreadable or holds anything else.
std::optional<std::uint16_t> read_ollama_port_file(const std::filesystem::path& file);

// Writes `port` to the port file, creating its folders first. Throws
// tessaly::Error when it cannot.
void write_ollama_port_file(const std::filesystem::path& file, std::uint16_t port);

}  // namespace tessaly::services::local_models
