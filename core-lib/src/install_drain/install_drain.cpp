#include "core-lib/src/install_drain/install_drain.h"

#include <charconv>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>
#include <system_error>

#include "core/src/clock.h"
#include "core/src/edition.h"
#include "core/src/error.h"
#include "core/src/files/atomic_write.h"
#include "core/src/log.h"
#include "platform/src/folders.h"
#include "platform/src/process.h"

namespace tessaly::install_drain {
namespace {

namespace stdfs = std::filesystem;

// A marker older than this no longer holds work back, whatever its installer
// is doing.
constexpr std::int64_t kMarkerLifetime = 3 * 60 * 60;
// How long an "Install now" press counts, and how far ahead of our clock its
// stamp may be (the installer's machine clock is ours, but rounding is not).
constexpr std::int64_t kPressLifetime = 600;
constexpr std::int64_t kPressFutureSlack = 60;

std::shared_ptr<spdlog::logger> logger() {
  return log::get("tessaly::install_drain");
}

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n\v\f");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n\v\f");
  return s.substr(first, last - first + 1);
}

// The markers' lines that this code reads. For each prefix the first line
// carrying it decides.
struct MarkerLines {
  std::optional<std::string> pid, at, build;
};

MarkerLines parse_lines(std::string_view text) {
  MarkerLines out;
  auto take = [](std::string_view line, std::string_view prefix, std::optional<std::string>& slot) {
    if (!slot && line.substr(0, prefix.size()) == prefix)
      slot = std::string(line.substr(prefix.size()));
  };
  while (!text.empty()) {
    const auto nl = text.find('\n');
    const auto line = trim(text.substr(0, nl));
    take(line, "pid ", out.pid);
    take(line, "at ", out.at);
    take(line, "build ", out.build);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
  }
  return out;
}

// A signed decimal with an optional leading "+" or "-" and nothing else.
template <class Int>
std::optional<Int> parse_int(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  std::string_view s = *text;
  // from_chars takes a "-" but not a "+".
  if (s.front() == '+') {
    s.remove_prefix(1);
    if (s.empty() || s.front() == '-') return std::nullopt;
  }
  Int value{};
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// The whole file, or nullopt when it cannot be read.
std::optional<std::string> read_text(const stdfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(ss).str();
}

std::optional<std::int64_t> modified_at(const stdfs::path& p) {
  std::error_code ec;
  const auto t = stdfs::last_write_time(p, ec);
  if (ec) return std::nullopt;
  const auto sys = std::chrono::file_clock::to_sys(t);
  return std::chrono::floor<std::chrono::seconds>(sys.time_since_epoch()).count();
}

std::int64_t unix_now() {
  return std::chrono::floor<std::chrono::seconds>(clock().now().time_since_epoch()).count();
}

}  // namespace

bool drain_install_pending(const stdfs::path& support, std::int64_t now,
                           const ProcessProbe& installer_running) {
  const auto marker = support / kInstallPendingFile;
  std::error_code ec;
  if (!stdfs::exists(marker, ec)) return false;
  auto lines = parse_lines(read_text(marker).value_or(""));
  if (auto pid = parse_int<std::int32_t>(lines.pid); pid && !installer_running(*pid)) {
    // The installer may have rewritten its marker meanwhile; only a marker
    // that still names the dead process is ours to remove.
    lines = parse_lines(read_text(marker).value_or(""));
    if (parse_int<std::int32_t>(lines.pid) == pid) {
      stdfs::remove(marker, ec);
      logger()->info(
          "install-drain: removed install-pending left by installer pid {}, that no longer runs; "
          "background work starts",
          *pid);
      return false;
    }
  }
  auto began = parse_int<std::int64_t>(lines.at);
  if (!began) began = modified_at(marker);
  if (!began) return false;
  return now - *began < kMarkerLifetime;
}

bool drain_install_pending(const stdfs::path& support, std::int64_t now) {
  return drain_install_pending(support, now, platform::is_pid_running);
}

std::optional<InstallPending> read_install_pending(const stdfs::path& support, std::int64_t now,
                                                   const ProcessProbe& installer_running) {
  if (!drain_install_pending(support, now, installer_running)) return std::nullopt;
  const auto marker = support / kInstallPendingFile;
  const auto lines = parse_lines(read_text(marker).value_or(""));

  InstallPending out;
  const auto stamped = parse_int<std::int64_t>(lines.at);
  if (auto at = stamped ? stamped : modified_at(marker)) {
    out.at = *at;
  } else {
    return std::nullopt;
  }
  if (lines.build) {
    if (auto build = trim(*lines.build); !build.empty()) out.build = std::string(build);
  }

  if (auto text = read_text(support / kInstallNowFile)) {
    if (auto pressed = parse_int<std::int64_t>(parse_lines(*text).at)) {
      // A press older than the marker's own stamp belongs to an earlier
      // install; the marker's modification time is not trusted for this.
      out.install_now_requested = now - *pressed < kPressLifetime &&
                                  *pressed - now <= kPressFutureSlack &&
                                  (!stamped || *pressed >= *stamped);
    }
  }
  return out;
}

std::optional<InstallPending> read_install_pending(const stdfs::path& support, std::int64_t now) {
  return read_install_pending(support, now, platform::is_pid_running);
}

std::optional<InstallPending> install_status(const std::optional<stdfs::path>& support) {
  if (!support) return std::nullopt;
  return read_install_pending(*support, unix_now());
}

bool request_install_now(const std::optional<stdfs::path>& support) {
  if (!support) throw Error("no support folder");
  const std::int64_t now = unix_now();
  if (!read_install_pending(*support, now)) return false;
  // Written whole under a temporary name and renamed into place, so the
  // installer never reads half a line.
  files::write_file_atomic(*support / kInstallNowFile, "at " + std::to_string(now) + "\n");
  logger()->info("install-drain: Install now pressed; {} asks the installer to stop waiting",
                 kInstallNowFile);
  return true;
}

nlohmann::json install_pending_reply(const std::optional<InstallPending>& pending) {
  if (!pending) return {{"pending", false}};
  return {{"pending", true},
          {"at", pending->at},
          {"build", pending->build ? nlohmann::json(*pending->build) : nlohmann::json(nullptr)},
          {"install_now_requested", pending->install_now_requested}};
}

nlohmann::json install_now_reply(const std::optional<stdfs::path>& support) {
  try {
    return {{"ok", true}, {"requested", request_install_now(support)}};
  } catch (const std::exception& e) {
    return {{"ok", false}, {"error", describe(e)}};
  }
}

}  // namespace tessaly::install_drain
