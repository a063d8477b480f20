#include "core-lib/src/app/entry.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

#include "core-lib/src/app/claude_config_dir.h"
#include "core-lib/src/cli/dispatch.h"
#include "core-lib/src/runtime/offload.h"
#include "core-lib/src/runtime/runtime.h"
#include "core/src/clock.h"
#include "core/src/environment.h"
#include "core/src/error.h"
#include "core/src/text/utf8.h"
#include "platform/src/environment.h"

namespace tessaly::app {
namespace {

[[noreturn]] void end_process(int status) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  // At once: the runtime's threads may still be running tasks of the failed
  // command, and shutting it down would wait for them.
  std::_Exit(status);
}

[[noreturn]] void internal_failure(std::string_view what) {
  std::cerr << "Internal failure: " << what << std::endl;
  end_process(kExitInternal);
}

runtime::RuntimeOptions engine_runtime_options() {
  runtime::RuntimeOptions options;
  options.worker_threads = std::max(1u, std::thread::hardware_concurrency());
  options.blocking.max_threads = 512;
  return options;
}

}  // namespace

ParsedCommandLine parse_command_line(int argc, const char* const* argv, std::ostream& out,
                                     std::ostream& err) {
  auto app = cli::cli_command();
  if (argc > 0 && argv[0] != nullptr && text::is_valid_utf8(argv[0])) {
    app->name(std::filesystem::path(argv[0]).filename().string());
  }
  // The parser's message, then the usage line of the command it concerns.
  app->failure_message([](const CLI::App* failed, const CLI::Error& e) -> std::string {
    std::string name = failed->get_name();
    for (const CLI::App* up = failed->get_parent(); up != nullptr; up = up->get_parent()) {
      name = up->get_name() + " " + name;
    }
    return "error: " + std::string(e.what()) + "\n\n" + CLI::Formatter().make_usage(failed, name) +
           "\nFor more information, try '--help'.\n";
  });
  try {
    // Argument 0 is not matched; the rest as the system gives them.
    std::vector<std::string> args;
    for (int i = argc - 1; i >= 1; --i) args.emplace_back(argv[i]);
    app->parse(args);
    return {cli::cli_from_matches(*app), 0};
  } catch (const CLI::CallForHelp& e) {
    return {std::nullopt, app->exit(e, out, err)};
  } catch (const CLI::CallForAllHelp& e) {
    return {std::nullopt, app->exit(e, out, err)};
  } catch (const CLI::CallForVersion& e) {
    return {std::nullopt, app->exit(e, out, err)};
  } catch (const CLI::ParseError& e) {
    app->exit(e, out, err);
    return {std::nullopt, kExitUsage};
  }
}

bool report_error(const std::exception& e, std::ostream& err) {
  err << "Error: " << describe(e) << '\n' << std::flush;
  return static_cast<bool>(err);
}

int run_engine(int argc, char** argv) {
  ParsedCommandLine parsed = parse_command_line(argc, argv, std::cout, std::cerr);
  if (!parsed.cli) return parsed.exit_status;

  // While the process has one thread: the C library's environment is not
  // safe to change once the runtime's threads exist. Every agent session
  // and hook the engine starts later inherits the variable.
  try {
    if (auto dir = claude_config_dir_to_set(platform::read_process_environment())) {
      platform::set_process_variable("CLAUDE_CONFIG_DIR", dir->string());
    }
  } catch (const std::exception& e) {
    internal_failure(std::string("could not set CLAUDE_CONFIG_DIR: ") + e.what());
  }

  const Environment env = make_environment(platform::read_process_environment());
  // Whole-program tests move the engine's time forward through a file.
  std::unique_ptr<FileOffsetClock> test_clock;
  std::unique_ptr<ScopedClock> test_clock_scope;
  if (env.test_clock_file) {
    test_clock = std::make_unique<FileOffsetClock>(*env.test_clock_file);
    test_clock_scope = std::make_unique<ScopedClock>(*test_clock);
  }

  std::unique_ptr<runtime::Runtime> rt;
  try {
    rt = std::make_unique<runtime::Runtime>(engine_runtime_options());
  } catch (const std::exception& e) {
    internal_failure(std::string("the runtime could not be initialised: ") + e.what());
  }

  try {
    // The command's top-level flow runs as a task on the runtime; the main
    // thread waits for it.
    runtime::block_on(
        *rt, cli::dispatch_command(*rt, env, std::move(*parsed.cli), std::cout, std::cerr));
  } catch (const std::exception& e) {
    if (!report_error(e, std::cerr)) end_process(kExitInternal);
    end_process(kExitError);
  } catch (...) {
    internal_failure("the command failed with an unknown exception");
  }
  // Queued and waiting tasks are dropped; running blocking jobs are awaited.
  rt->stop();
  std::cout.flush();
  return 0;
}

}  // namespace tessaly::app
