// Logging. One spdlog logger per module, named after the module's namespace
// ("tessaly::services::config_service"); all of them write to the same sinks.
// The default level is info.
#pragma once

#include <spdlog/spdlog.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::log {

// The logger of a module; created on first use, then shared. Thread-safe.
std::shared_ptr<spdlog::logger> get(std::string_view target);

// Sets the level of every logger, present and future.
void set_level(spdlog::level::level_enum level);

// Sends every line to `path` (appending) in place of standard error.
void log_to_file(const std::string& path);

// One captured line: level, target and the formatted message.
struct Line {
  spdlog::level::level_enum level;
  std::string target;
  std::string message;
};

// Collects every line logged while it lives (any thread). For tests and for
// callers that need to show what a step logged.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::vector<Line> lines() const;
  // Lines at `level` whose message contains `needle`.
  std::vector<Line> find(spdlog::level::level_enum level, std::string_view needle) const;

 private:
  struct Sink;
  std::shared_ptr<Sink> sink_;
};

}  // namespace tessaly::log
