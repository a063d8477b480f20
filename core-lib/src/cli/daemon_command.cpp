#include "core-lib/src/cli/daemon_command.h"

#include "core/src/error.h"

namespace tessaly::cli {

runtime::awaitable<void> run_daemon(runtime::Runtime&, const Environment&, DaemonOptions,
                                    std::ostream&) {
  throw Error("the daemon command is being built");
  co_return;
}

}  // namespace tessaly::cli
