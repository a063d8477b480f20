// Paths as text. Folder names and log lines need a path as UTF-8 text; a
// Linux file name may hold any bytes, so the conversion is lossy: bytes that
// are not well-formed UTF-8 become U+FFFD.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/src/text/utf8.h"

namespace tessaly::paths {

using text::is_valid_utf8;
using text::lossy_utf8;

inline std::string lossy_text(const std::filesystem::path& p) {
  return lossy_utf8(p.native());
}

}  // namespace tessaly::paths
