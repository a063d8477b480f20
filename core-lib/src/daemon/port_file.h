// The files through which other processes find the engine that serves a
// vault: `daemon.port` (the HTTP port it listens on) and `daemon.token` (the
// secret every client we ship sends as "Authorization: Bearer <token>"),
// both in the vault's per-vault cache folder.
//
// Both are written through the atomic writer, so a reader racing a writer
// sees the old content or the new, never an empty or half-written file.
// Plain blocking file operations; any thread; no lock (the only protection
// against two engines is the port comparison of remove_daemon_port_if_ours
// together with the daemon command stopping earlier engines at start).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/src/environment.h"
#include "core/src/models/config/app_config.h"

namespace tessaly::daemon {

inline constexpr std::string_view kDaemonPortFileName = "daemon.port";
inline constexpr std::string_view kDaemonTokenFileName = "daemon.token";

// <per-vault cache folder>/daemon.port and .../daemon.token; the folder is
// created when missing (see paths::vault_cache_dir).
std::filesystem::path daemon_port_path(const Environment& env,
                                       const models::config::AppConfig& config);
std::filesystem::path daemon_token_path(const Environment& env,
                                        const models::config::AppConfig& config);

// The port as its decimal digits alone: no sign, leading zero or line end.
// Throws the writer's error (files::AtomicWriteError); nothing is retried.
void write_daemon_port(const std::filesystem::path& port_file, std::uint16_t port);

// The port a port file's text names: white space around the digits (Unicode
// white space, line ends included) and one leading "+" are allowed, nothing
// else. None for text that is not UTF-8, is empty after trimming, has any
// other sign or a non-digit, or names a value above 65535; "0" gives 0.
std::optional<std::uint16_t> parse_daemon_port(std::string_view text);

// parse_daemon_port of the file's content; none when the file is missing or
// unreadable. Never fails.
std::optional<std::uint16_t> read_daemon_port(const std::filesystem::path& port_file);

// Removes the port file unless it names another port than `port` (the
// caller's own bound port, or a port the caller found dead): then a newer
// engine owns the vault, which is logged at info level, and the file stays.
// A file that is missing, unreadable or does not parse is removed. Never
// fails and never reports; a file that cannot be deleted stays.
void remove_daemon_port_if_ours(const std::filesystem::path& port_file, std::uint16_t port);

// Writes a fresh token (32 random bytes as 64 lower-case hex digits) to the
// token file with mode 0600 and gives it. Called at each engine start, so a
// token is never reused across starts. Throws when no random bytes can be had
// or the file cannot be written.
std::string write_daemon_token(const std::filesystem::path& token_file);

// The token in the file with white space around it removed; none when the
// file is missing, unreadable or holds no token.
std::optional<std::string> read_daemon_token(const std::filesystem::path& token_file);

}  // namespace tessaly::daemon
