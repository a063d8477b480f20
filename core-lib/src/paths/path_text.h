// Environment values the engine folders are built from. (Paths as text, exact
// or lossy, are in core/src/quote.h.)
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tessaly::paths {

using text::is_valid_utf8;
using text::lossy_utf8;

}  // namespace tessaly::paths
