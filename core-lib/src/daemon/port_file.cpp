#include "core-lib/src/daemon/port_file.h"

#include <openssl/rand.h>

#include <array>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core-lib/src/paths/vault_cache.h"
#include "core/src/error.h"
#include "core/src/files/atomic_write.h"
#include "core/src/log.h"
#include "core/src/text/utf8.h"
#include "core/src/text/white_space.h"

namespace tessaly::daemon {
namespace {

namespace fs = std::filesystem;

auto logger() {
  return log::get("tessaly::daemon");
}

std::optional<std::string> read_whole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(out).str();
}

}  // namespace

fs::path daemon_port_path(const Environment& env, const models::config::AppConfig& config) {
  return paths::vault_cache_dir(env, config) / kDaemonPortFileName;
}

fs::path daemon_token_path(const Environment& env, const models::config::AppConfig& config) {
  return paths::vault_cache_dir(env, config) / kDaemonTokenFileName;
}

void write_daemon_port(const fs::path& port_file, std::uint16_t port) {
  // Atomic, not written in place: the shell and clients poll this file while
  // the engine starts, and a truncated-then-written file would read as "no
  // engine" to them for a moment.
  files::write_file_atomic(port_file, std::to_string(port));
}

std::optional<std::uint16_t> parse_daemon_port(std::string_view text) {
  if (!text::is_valid_utf8(text)) return std::nullopt;
  std::string_view s = text::trim_white_space(text);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

std::optional<std::uint16_t> read_daemon_port(const fs::path& port_file) {
  auto text = read_whole(port_file);
  if (!text) return std::nullopt;
  return parse_daemon_port(*text);
}

void remove_daemon_port_if_ours(const fs::path& port_file, std::uint16_t port) {
  if (auto named = read_daemon_port(port_file); named && *named != port) {
    logger()->info(
        "Not removing daemon.port: it names port {} and we are {} — a newer daemon owns this "
        "vault",
        *named, port);
    return;
  }
  std::error_code ignored;
  fs::remove(port_file, ignored);
}

std::string write_daemon_token(const fs::path& token_file) {
  std::array<unsigned char, 32> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    throw Error("Failed to make the engine's secret token",
                Error("the system could not provide random bytes"));
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  token.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    token.push_back(kHex[b >> 4]);
    token.push_back(kHex[b & 0xF]);
  }
  files::AtomicWriteOptions options;
  options.permissions = fs::perms::owner_read | fs::perms::owner_write;
  files::write_file_atomic(token_file, token, options);
  return token;
}

std::optional<std::string> read_daemon_token(const fs::path& token_file) {
  auto text = read_whole(token_file);
  if (!text || !text::is_valid_utf8(*text)) return std::nullopt;
  std::string_view token = text::trim_white_space(*text);
  if (token.empty()) return std::nullopt;
  return std::string(token);
}

}  // namespace tessaly::daemon
