#include "core-lib/src/services/local_models/ollama_address.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "core/src/error.h"
#include "core/src/files/atomic_write.h"
#include "core/src/log.h"
#include "core/src/text/white_space.h"
#include "platform/src/loopback_tcp.h"

namespace tessaly::services::local_models {
namespace {

auto logger() {
  return log::get("tessaly::services::local_models");
}

// The request of the version probe, as a plain HTTP/1.0 exchange: the server
// closes the connection after its reply, so the reply is read to its end.
constexpr std::string_view kVersionRequest = "GET /api/version HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
constexpr std::chrono::milliseconds kVersionReadLimit{2000};

// Whether an HTTP reply's status line carries a status from 200 to 299.
bool success_status(std::string_view reply) {
  if (reply.substr(0, 5) != "HTTP/") return false;
  const auto space = reply.find(' ');
  if (space == std::string_view::npos || reply.size() < space + 4) return false;
  int status = 0;
  const char* first = reply.data() + space + 1;
  auto [end, ec] = std::from_chars(first, first + 3, status);
  return ec == std::errc() && end == first + 3 && status >= 200 && status <= 299;
}

bool may_use(const OllamaAddress& address, std::uint16_t port) {
  return port == address.user_port ||
         std::find(address.sidecar_ports.begin(), address.sidecar_ports.end(), port) !=
             address.sidecar_ports.end();
}

}  // namespace

OllamaAddress default_ollama_address(const std::filesystem::path& cache_folder) {
  OllamaAddress address;
  address.port_file = cache_folder / "ollama.port";
  address.sidecar_ports.push_back(kOllamaDefaultPort);
  for (std::uint16_t port = 21460; port <= 21474; ++port) address.sidecar_ports.push_back(port);
  return address;
}

bool port_answers(std::uint16_t port, std::chrono::milliseconds limit) {
  return platform::loopback_port_answers(port, limit);
}

// A connection that opens proves a listener on Linux, but not that it is an
// Ollama server: the version request confirms it, so an unrelated program
// that happens to hold one of our ports is never taken for the model server.
bool ollama_listening(const OllamaAddress& address, std::uint16_t port) {
  if (!port_answers(port, address.probe_limit)) return false;
  auto reply =
      platform::loopback_exchange(port, kVersionRequest, address.probe_limit, kVersionReadLimit);
  return reply && success_status(*reply);
}

std::optional<std::uint16_t> ollama_port(const OllamaAddress& address) {
  if (auto named = read_ollama_port_file(address.port_file)) {
    if (!may_use(address, *named)) {
      logger()->warn(
          "ollama.port names :{}, which is not a port we may use (reserved elsewhere, or written "
          "by an older build) — ignoring it",
          *named);
    } else if (ollama_listening(address, *named)) {
      return *named;
    } else {
      logger()->debug("ollama.port names {} but it is gone or not ours", *named);
    }
  }
  for (std::uint16_t port : address.sidecar_ports) {
    if (ollama_listening(address, port)) return port;
  }
  if (ollama_listening(address, address.user_port)) {
    logger()->info("ollama: adopting the user's own server on :{}", address.user_port);
    return address.user_port;
  }
  return std::nullopt;
}

std::optional<std::uint16_t> read_ollama_port_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  std::string_view digits = text::trim_white_space(content);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
  std::uint16_t port = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return port;
}

void write_ollama_port_file(const std::filesystem::path& file, std::uint16_t port) {
  with_context("Failed to write " + file.string(), [&] {
    std::filesystem::create_directories(file.parent_path());
    files::write_file_atomic(file, std::to_string(port));
  });
}

}  // namespace tessaly::services::local_models
