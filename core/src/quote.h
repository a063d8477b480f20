// Texts in log lines and messages: the quoted form writes a text between
// double quotes with backslashes, double quotes and control characters
// escaped, so a path shows exactly as it is.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tessaly {

std::string quoted_form(std::string_view s);
inline std::string quoted_form(const std::string& s) {
  return quoted_form(std::string_view(s));
}
inline std::string quoted_form(const char* s) {
  return quoted_form(std::string_view(s));
}
inline std::string quoted_form(const std::filesystem::path& p) {
  return quoted_form(std::string_view(p.native()));
}

}  // namespace tessaly
