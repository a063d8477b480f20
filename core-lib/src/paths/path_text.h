// Environment values the engine folders are built from. (Paths as text, exact
// or lossy, are in core/src/quote.h.)
#pragma once

#include <optional>
#include <string>

namespace tessaly::paths {

// The value of an environment variable when it is set, well-formed UTF-8
// and not empty; otherwise none.
std::optional<std::string> usable_env(const char* name);

}  // namespace tessaly::paths
