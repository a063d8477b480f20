#include "core-lib/src/app/run.h"

#include <cstdio>
#include <string_view>

#include "core/src/edition.h"

namespace tessaly::app {

int run(int argc, char** argv) {
  const auto& ed = edition::current();
  if (argc > 1 && (std::string_view(argv[1]) == "--version" || std::string_view(argv[1]) == "-V")) {
    std::printf("%s %s\n", ed.id.data(), TESSALY_VERSION);
    return 0;
  }
  std::printf("%s %s (%s CLI)\n", ed.id.data(), TESSALY_VERSION, ed.display_name.data());
  return 0;
}

}  // namespace tessaly::app
