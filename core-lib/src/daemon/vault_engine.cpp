#include "core-lib/src/daemon/vault_engine.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

#include "core-lib/src/daemon/port_file.h"
#include "core-lib/src/services/config_service/config_service.h"
#include "core/src/edition.h"
#include "core/src/log.h"
#include "core/src/quote.h"

namespace tessaly::daemon {
namespace {

auto logger() {
  return log::get("tessaly::daemon");
}

std::string_view without_trailing_slashes(std::string_view s) {
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  return s;
}

// An optional text as the warning shows it: None, or Some("…") quoted and
// escaped.
std::string debug_form(const std::optional<std::string>& text) {
  return text ? "Some(" + quoted_form(*text) + ")" : "None";
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

std::size_t collect(char* data, std::size_t size, std::size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

struct Answer {
  long status = 0;
  std::string body;
};

// GET /status on the loopback port; none on any transport failure.
std::optional<Answer> get_status(CURL* curl, std::uint16_t port,
                                 const std::optional<std::string>& token) {
  curl_easy_reset(curl);
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/status";
  Answer answer;
  std::unique_ptr<curl_slist, SlistDeleter> headers;
  if (token) {
    headers.reset(curl_slist_append(nullptr, ("Authorization: Bearer " + *token).c_str()));
    if (!headers) return std::nullopt;
  }
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Loopback only: a proxy from the environment must not see the request
  // (nor the token).
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(kStatusTimeoutMs));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
  if (curl_easy_perform(curl) != CURLE_OK) return std::nullopt;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  return answer;
}

// The configuration, or the defaults (which name no vault, so no engine is
// ever taken for ours) when it cannot be loaded.
models::config::AppConfig config_or_defaults(const Environment& env) {
  try {
    services::config_service::ConfigStore store(env);
    return store.load();
  } catch (const std::exception&) {
    return {};
  }
}

std::optional<std::string> vault_of(const models::config::AppConfig& config) {
  if (config.tessaly_path.empty()) return std::nullopt;
  return config.tessaly_path;
}

CurlHandle make_client() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  return CurlHandle(curl_easy_init());
}

}  // namespace

bool same_vault_path(const std::optional<std::string>& engine_vault,
                     const std::optional<std::string>& our_vault) {
  if (!our_vault) return false;
  if (!engine_vault) return true;
  return without_trailing_slashes(*engine_vault) == without_trailing_slashes(*our_vault);
}

std::optional<std::string> configured_vault_folder(const Environment& env) {
  return vault_of(config_or_defaults(env));
}

std::optional<StatusVault> decode_status_vault(std::string_view body) {
  const nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
  if (!doc.is_object()) return std::nullopt;
  auto running = doc.find("running");
  if (running == doc.end() || !running->is_boolean()) return std::nullopt;
  StatusVault out;
  if (auto vault = doc.find("vault_path"); vault != doc.end() && !vault->is_null()) {
    if (!vault->is_string()) return std::nullopt;
    out.vault_path = vault->get<std::string>();
  }
  return out;
}

std::vector<std::uint16_t> daemon_port_candidates(std::optional<std::uint16_t> port_file_port,
                                                  std::uint16_t default_port) {
  std::vector<std::uint16_t> out;
  if (port_file_port) out.push_back(*port_file_port);
  if (std::find(out.begin(), out.end(), default_port) == out.end()) out.push_back(default_port);
  return out;
}

std::optional<std::uint16_t> find_daemon_port_among(const std::vector<std::uint16_t>& candidates,
                                                    const std::optional<std::string>& our_vault,
                                                    const std::optional<std::string>& token) {
  CurlHandle curl = make_client();
  if (!curl) return std::nullopt;
  for (std::uint16_t port : candidates) {
    auto answer = get_status(curl.get(), port, token);
    if (!answer || answer->status < 200 || answer->status > 299) continue;
    auto status = decode_status_vault(answer->body);
    if (!status) continue;
    if (same_vault_path(status->vault_path, our_vault)) return port;
    logger()->warn(
        "Daemon on port {} serves {}, not this process's vault {} — "
        "not using it",
        port, debug_form(status->vault_path), debug_form(our_vault));
  }
  return std::nullopt;
}

std::optional<std::uint16_t> find_vault_daemon_port(const Environment& env) {
  const models::config::AppConfig config = config_or_defaults(env);
  const auto candidates = daemon_port_candidates(read_daemon_port(daemon_port_path(env, config)),
                                                 edition::current().default_port);
  return find_daemon_port_among(candidates, vault_of(config),
                                read_daemon_token(daemon_token_path(env, config)));
}

}  // namespace tessaly::daemon
