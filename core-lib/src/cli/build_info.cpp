#include "core-lib/src/cli/command_line.h"

namespace tessaly::cli {

std::string build_commit() {
#ifdef TESSALY_COMMIT
  return TESSALY_COMMIT;
#else
  return "unknown";
#endif
}

}  // namespace tessaly::cli
