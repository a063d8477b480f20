// The hand-over with the product's update installer. While the installer's
// `install-pending` marker lies in the edition's support folder, the engine
// starts no new background agent work, so running work drains; "Install now"
// writes `install-now`, telling the installer to stop waiting.
//
// Every operation here is synchronous file work: routes run them through
// run_blocking.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace tessaly::install_drain {

inline constexpr const char* kInstallPendingFile = "install-pending";
inline constexpr const char* kInstallNowFile = "install-now";

// A pending install, as shown to the person.
struct InstallPending {
  std::int64_t at = 0;  // Unix seconds: when the installer began to wait
  std::optional<std::string> build;
  // "Install now" was pressed for this pending install within ten minutes.
  bool install_now_requested = false;
};

// Whether a process id names a running process.
using ProcessProbe = std::function<bool(std::int32_t pid)>;

// Whether the marker in `support` holds background work at `now` (Unix
// seconds). A marker whose installer process ("pid " line) no longer runs is
// deleted (and false returned); otherwise a marker counts for three hours
// from its "at " line, or from its modification time without one.
bool drain_install_pending(const std::filesystem::path& support, std::int64_t now,
                           const ProcessProbe& installer_running);
bool drain_install_pending(const std::filesystem::path& support, std::int64_t now);

// The pending install in `support` at `now`, or nullopt when none holds.
// Changes no file except a dead installer's marker (see
// drain_install_pending).
std::optional<InstallPending> read_install_pending(const std::filesystem::path& support,
                                                   std::int64_t now,
                                                   const ProcessProbe& installer_running);
std::optional<InstallPending> read_install_pending(const std::filesystem::path& support,
                                                   std::int64_t now);

// read_install_pending for the support folder and tessaly::clock()'s time;
// nullopt also when there is no support folder.
std::optional<InstallPending> install_status(const std::optional<std::filesystem::path>& support);

// When an install is pending, writes `install-now` ("at <now>\n") in one
// piece and returns true; returns false, writing nothing, when none is.
// Throws Error("no support folder") without a folder, and an Error with the
// system's reason when the file cannot be written.
bool request_install_now(const std::optional<std::filesystem::path>& support);

// The replies of GET /install/pending and POST /install/now.
nlohmann::json install_pending_reply(const std::optional<InstallPending>& pending);
nlohmann::json install_now_reply(const std::optional<std::filesystem::path>& support);

}  // namespace tessaly::install_drain
