// Paths and outside texts in messages and on screen, the two ways:
//
// - quoted_form, for errors and log lines: the exact bytes between double
//   quotes, with backslashes, double quotes and control characters escaped,
//   so a path shows exactly as it is, odd bytes and all;
// - lossy_text, where a path must be UTF-8 text (a folder name shown to the
//   person, a key computed from the path): a Linux file name may hold any
//   bytes, so each byte that is not well-formed UTF-8 becomes U+FFFD.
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

std::string lossy_text(const std::filesystem::path& p);

}  // namespace tessaly
