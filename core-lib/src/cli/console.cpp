#include "core-lib/src/cli/console.h"

#include <ctime>
#include <ostream>

namespace tessaly::cli {

void Console::write(std::string_view text) {
  std::lock_guard lock(mu_);
  out_ << text;
  out_.flush();
}

std::string local_clock_time(std::chrono::system_clock::time_point t) {
  ::tzset();  // the zone in effect now, not the one at start
  const std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm local{};
  if (!::localtime_r(&tt, &local)) return "??:??:??";
  char buf[16];
  const std::size_t n = std::strftime(buf, sizeof buf, "%H:%M:%S", &local);
  return std::string(buf, n);
}

}  // namespace tessaly::cli
