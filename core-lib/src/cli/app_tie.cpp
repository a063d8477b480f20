#include "core-lib/src/cli/app_tie.h"

#include <charconv>

#include "core/src/text/white_space.h"

namespace tessaly::cli {

std::optional<std::uint32_t> parse_app_pid(std::string_view text) {
  text = text::trim_white_space(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    // from_chars alone would take a second sign.
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint32_t pid = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), pid);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return pid;
}

std::optional<platform::ProcessHandle> tie_to_app(const Environment& env) {
  if (!env.app_pid) return std::nullopt;
  const auto pid = parse_app_pid(*env.app_pid);
  if (!pid) return std::nullopt;
  return platform::open_process_for_wait(*pid);
}

std::string_view app_handle_label() {
  return "the app's process handle";
}

}  // namespace tessaly::cli
