#include "core-lib/src/cli/dispatch.h"

#include <CLI/App.hpp>
#include <mutex>
#include <ostream>

#include "core/src/error.h"
#include "core/src/log.h"

namespace tessaly::cli {

LogFilter log_filter_for(const Cli& cli) {
  // Every command built so far logs at info.
  return LogFilter::info;
}

void init_logging(LogFilter filter) {
  static std::once_flag once;
  std::call_once(once, [filter] {
    // The HTTP and TLS libraries the engine uses do not log through spdlog,
    // so the info filter is the level alone.
    log::set_level(filter == LogFilter::warn ? spdlog::level::warn : spdlog::level::info);
  });
}

runtime::awaitable<void> dispatch_command(runtime::Runtime& rt, const Environment& env, Cli cli,
                                          std::ostream& out, std::ostream& err) {
  init_logging(log_filter_for(cli));
  if (!cli.command) {
    out << cli_command()->help() << std::flush;
    if (!out) throw Error("Failed to write the help text");
    co_return;
  }
  if (auto* daemon = std::get_if<DaemonOptions>(&*cli.command)) {
    co_await run_daemon(rt, env, *daemon, err);
  }
}

}  // namespace tessaly::cli
