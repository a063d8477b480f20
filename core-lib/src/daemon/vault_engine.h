// Finding the engine that serves this process's vault, from another process
// (the command line, the MCP server): ask each candidate port's GET /status
// which vault it serves, and take the first that serves ours. Engines of
// other vaults are never used.
//
// Blocking: HTTP calls of up to 5 seconds per candidate. Never call on the
// runtime's threads; any other thread may. No shared state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/environment.h"

namespace tessaly::daemon {

// How long one candidate may take to answer.
inline constexpr int kStatusTimeoutMs = 5000;

// Whether an engine reporting `engine_vault` serves `our_vault`: never when
// we have no vault; always when the engine reports none; else the two are
// equal once every trailing "/" is removed from each.
bool same_vault_path(const std::optional<std::string>& engine_vault,
                     const std::optional<std::string>& our_vault);

// The vault folder the engine configuration names; none when the
// configuration cannot be loaded or names none.
std::optional<std::string> configured_vault_folder(const Environment& env);

// What the search reads of a GET /status reply: its `vault_path`. None when
// `body` is not a status reply (a JSON object whose `running` is a boolean
// and whose `vault_path`, when present, is a string or null).
struct StatusVault {
  std::optional<std::string> vault_path;
};
std::optional<StatusVault> decode_status_vault(std::string_view body);

// The port file's port, then `default_port` unless it is already there.
std::vector<std::uint16_t> daemon_port_candidates(std::optional<std::uint16_t> port_file_port,
                                                  std::uint16_t default_port);

// The first of `candidates` whose GET http://127.0.0.1:<port>/status answers
// 2xx with a status reply naming `our_vault` (see same_vault_path); `token`,
// when given, is sent as "Authorization: Bearer <token>". A candidate that
// does not answer in time, answers another status or something else is
// skipped quietly; one that serves another vault is skipped with a warning.
std::optional<std::uint16_t> find_daemon_port_among(const std::vector<std::uint16_t>& candidates,
                                                    const std::optional<std::string>& our_vault,
                                                    const std::optional<std::string>& token);

// find_daemon_port_among over daemon.port's port and the edition's default
// port, for the vault `env`'s configuration names, sending the vault's
// engine token. Never fails: every problem only rules a candidate out.
std::optional<std::uint16_t> find_vault_daemon_port(const Environment& env);

}  // namespace tessaly::daemon
