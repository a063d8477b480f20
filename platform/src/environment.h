// The process environment as a value. The program reads it once, at
// start-up, through read_process_environment, and hands the snapshot (or
// what is made of it) to the code that needs it; nothing else reads
// environment variables, so a test builds the snapshot it wants instead of
// changing the process's own environment.
//
// Values are the bytes as given: a Linux environment need not be UTF-8.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly::platform {

class EnvironmentVariables {
 public:
  EnvironmentVariables() = default;

  // The value of `name` (possibly empty), or none when it is not set.
  std::optional<std::string> get(std::string_view name) const;
  // The value when it is set and not empty.
  std::optional<std::string> non_empty(std::string_view name) const;

  EnvironmentVariables& set(std::string name, std::string value);
  EnvironmentVariables& unset(std::string_view name);

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

// Every variable of this process, as it is now. The only reader of the
// process environment; the engine calls it once, at start-up.
EnvironmentVariables read_process_environment();

// Sets a variable of this process's environment, which every child process
// started afterwards inherits. Call only while the process has one thread:
// the C library's environment is not safe to change while other threads
// read it. Throws std::system_error when the system refuses (a name that is
// empty or holds "=", or no memory).
void set_process_variable(const std::string& name, const std::string& value);

}  // namespace tessaly::platform
