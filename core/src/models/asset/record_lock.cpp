#include "core/src/models/asset/record_lock.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/src/clock.h"
#include "core/src/log.h"
#include "platform/src/process.h"
#include "platform/src/system.h"

namespace tessaly::models::asset {
namespace {

// Locks from another computer cannot be tied to a process here; after this
// long their holder is taken to be gone.
constexpr std::int64_t kForeignLockLimitSecs = 3600;

// Plain decimal: digits with an optional leading "+" (and "-" where allowed);
// no spaces, no empty text, no overflow.
template <class T>
std::optional<T> parse_decimal(std::string_view s) {
  const bool plus = !s.empty() && s.front() == '+';
  if (plus) s.remove_prefix(1);
  if (s.empty() || s.front() == '+') return std::nullopt;
  // One sign at most: "+-5" is not a number.
  if (s.front() == '-' && (plus || std::is_unsigned_v<T>)) return std::nullopt;
  T v{};
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<std::string> this_host() {
  try {
    return platform::host_name();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::int64_t now_secs() {
  using namespace std::chrono;
  return duration_cast<seconds>(clock().now().time_since_epoch()).count();
}

}  // namespace

std::string new_record_lock() {
  return this_host().value_or("unknown") + ":" + std::to_string(platform::current_pid()) + ":" +
         std::to_string(now_secs());
}

bool check_record_lock(const AssetFrontmatter& record) {
  if (!record.lock) return false;
  const std::string& lock = *record.lock;
  std::string_view parts[3];
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    std::size_t colon = lock.find(':', start);
    if (colon == std::string::npos) {
      if (i < 2) return false;
      colon = lock.size();
    }
    parts[i] = std::string_view(lock).substr(start, colon - start);
    start = colon + 1;
  }
  const auto pid = parse_decimal<std::uint32_t>(parts[1]);
  const auto taken = parse_decimal<std::int64_t>(parts[2]);
  auto log = log::get("tessaly::models::asset");

  if (pid) {
    if (*pid == static_cast<std::uint32_t>(platform::current_pid())) return false;
    auto host = this_host();
    if (host && !host->empty() && *host == parts[0]) {
      if (platform::is_pid_running(static_cast<std::int32_t>(*pid))) return false;
      log->warn("Lock holder pid {} is no longer running (this host): {}. Ignoring lock.", *pid,
                lock);
      return true;
    }
  }
  if (!taken) return false;
  // 128 bits: a time piece far in the past must not overflow the age.
  const __int128 wide_age = static_cast<__int128>(now_secs()) - *taken;
  if (wide_age <= kForeignLockLimitSecs) return false;
  const std::int64_t age = wide_age > INT64_MAX ? INT64_MAX : static_cast<std::int64_t>(wide_age);
  log->warn("Lock is stale ({}s old, foreign host): {}. Ignoring lock.", age, lock);
  return true;
}

}  // namespace tessaly::models::asset
