#include "core-lib/src/cli/command_line.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <limits>

#include "core/src/edition.h"

namespace tessaly::cli {
namespace {

constexpr const char* kDaemonHelp =
    "Run as a background daemon: index registry, watch for file changes, run dreamer sessions. "
    "Does not start the GUI — for headless servers or background processing. Exposes an HTTP "
    "API for status, progress (SSE), and control";
constexpr const char* kOnceHelp =
    "Run once (index + generate entities) then exit, instead of watching continuously";
constexpr const char* kPortHelp =
    "HTTP API port. 0 (default) selects the brand-aware default — 21436 for Tessaly, 21437 for "
    "Quillon — and falls back to an OS-assigned port if that's already busy. Pass an explicit "
    "value to bind exactly that port (no fallback)";
constexpr const char* kForceMigrateHelp =
    "Run all pending migrations with auto-chosen defaults and exit. Primary folder: "
    "highest-enrichment-score. Identity: active or \"personal\". Intended for headless/CI use; "
    "interactive users should run the wizard from the app";
constexpr const char* kIdleShutdownHelp =
    "Self-reap after N seconds of being idle: no jobs in-flight/queued AND no `/progress` SSE "
    "subscribers. For ephemeral CLI-spawned daemons — an app that adopts the daemon opens a "
    "persistent SSE subscription, which keeps it alive. Omit to never self-reap (the default for "
    "app-spawned daemons)";

// Plain decimal digits that fit T. The parser's own conversion also takes
// hex ("0x10"), octal ("010"), a sign and leading blanks, and wraps "-1" to
// the largest unsigned value, which would make `--idle-shutdown -1` mean
// "never".
template <class T>
CLI::Validator decimal_number() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        T value{};
        const char* end = text.data() + text.size();
        auto [ptr, ec] = std::from_chars(text.data(), end, value);
        bool digits_only =
            !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
        if (!digits_only || ec != std::errc() || ptr != end) {
          return "Value " + text + " is not a whole number from 0 to " +
                 std::to_string(std::numeric_limits<T>::max());
        }
        return {};
      },
      "", "decimal");
}

template <class T>
T value_of(const CLI::App& sub, const std::string& id) {
  const CLI::Option* opt = sub.get_option("--" + id);
  if (opt->empty() && opt->get_default_str().empty()) {
    throw CLI::RequiredError("the following required argument was not provided: " + id,
                             CLI::ExitCodes::RequiredError);
  }
  return opt->as<T>();
}

bool flag_of(const CLI::App& sub, const std::string& id) {
  const CLI::Option* opt = sub.get_option("--" + id);
  return !opt->empty() && opt->as<bool>();
}

// A flag given twice, or given a value ("--once=yes"), is a malformed
// command line, not the last one winning.
CLI::Option* strict_flag(CLI::App& sub, const std::string& name, const char* help) {
  const std::string description(help);
  return sub.add_flag(name, description)
      ->multi_option_policy(CLI::MultiOptionPolicy::Throw)
      ->disable_flag_override();
}

DaemonOptions daemon_options(const CLI::App& sub) {
  DaemonOptions o;
  o.once = flag_of(sub, "once");
  o.port = value_of<std::uint16_t>(sub, "port");
  o.force_migrate = flag_of(sub, "force-migrate");
  if (const CLI::Option* idle = sub.get_option("--idle-shutdown"); !idle->empty()) {
    o.idle_shutdown = idle->as<std::uint64_t>();
  }
  return o;
}

}  // namespace

std::string version_text() {
  return std::string(TESSALY_VERSION) + " (" + build_commit() + " HEAD)";
}

std::unique_ptr<CLI::App> cli_command() {
  const auto& ed = edition::current();
  auto app = std::make_unique<CLI::App>(std::string(ed.display_name) + " CLI", std::string(ed.id));
  app->set_version_flag("-V,--version", std::string(ed.id) + " " + version_text());
  app->require_subcommand(0, 1);

  CLI::App* daemon = app->add_subcommand("daemon", kDaemonHelp);
  strict_flag(*daemon, "--once", kOnceHelp);
  daemon->add_option("--port", kPortHelp)
      ->type_name("PORT")
      ->default_str("0")
      ->check(decimal_number<std::uint16_t>());
  strict_flag(*daemon, "--force-migrate", kForceMigrateHelp);
  daemon->add_option("--idle-shutdown", kIdleShutdownHelp)
      ->type_name("IDLE_SHUTDOWN")
      ->check(decimal_number<std::uint64_t>());
  return app;
}

Cli cli_from_matches(const CLI::App& app) {
  Cli cli;
  for (const CLI::App* sub : app.get_subcommands()) {
    if (sub->get_name() == "daemon") cli.command = daemon_options(*sub);
  }
  return cli;
}

}  // namespace tessaly::cli
