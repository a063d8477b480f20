// The daemon command's human-readable output (standard error in the
// engine), shared by the command and the tasks it spawns: each write lands
// whole and is flushed at once, so lines of two tasks never mix.
#pragma once

#include <chrono>
#include <iosfwd>
#include <mutex>
#include <string>
#include <string_view>

namespace tessaly::cli {

class Console {
 public:
  explicit Console(std::ostream& out) : out_(out) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Writes `text` as given (line ends included) and flushes.
  void write(std::string_view text);

 private:
  std::mutex mu_;
  std::ostream& out_;  // guarded by mu_
};

// `t` as "%H:%M:%S" in the machine's local time zone, for the watch loop's
// lines.
std::string local_clock_time(std::chrono::system_clock::time_point t);

}  // namespace tessaly::cli
