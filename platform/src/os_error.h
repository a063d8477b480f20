// Small helpers for reporting operating-system failures from the platform
// layer. Messages are plain sentences; std::system_error appends the OS text
// ("...: No such file or directory").
#pragma once

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>

namespace tessaly::platform {

// A path between double quotes, with quotes and backslashes escaped, so odd
// names stay readable in a message.
inline std::string quoted(const std::filesystem::path& p) {
  std::ostringstream out;
  out << p;  // std::filesystem::path streams in quoted form
  return out.str();
}

[[noreturn]] inline void throw_os_error(int error, const std::string& sentence) {
  throw std::system_error(error, std::generic_category(), sentence);
}

// Throws for the current errno.
[[noreturn]] inline void throw_errno(const std::string& sentence) {
  throw_os_error(errno, sentence);
}

}  // namespace tessaly::platform
