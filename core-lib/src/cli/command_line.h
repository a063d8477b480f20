// The engine's command line: its definition (names, options, help texts,
// version) and the typed record read from a parse. Only commands that are
// built exist here; a name the definition lacks is the parser's error.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core-lib/src/cli/daemon_command.h"

namespace CLI {
class App;
}  // namespace CLI

namespace tessaly::cli {

// One variant per subcommand, holding its options already converted.
using CliCommand = std::variant<DaemonOptions>;

// The parsed command line: the subcommand, or none when the command line
// names none (the dispatcher then prints the help). Owned whole by whoever
// runs it.
struct Cli {
  std::optional<CliCommand> command;
};

// The source commit this build was made from (nine hex digits; "unknown"
// outside a git checkout) and the version text shown by --version:
// "<version> (<commit> HEAD)".
std::string build_commit();
std::string version_text();

// A fresh top-level command: named after the edition id, about text
// "<display name> CLI", -h/--help everywhere, -V/--version on the top level
// ("<id> <version text>"), and the subcommands with their options. Pure;
// each call builds a new one.
std::unique_ptr<CLI::App> cli_command();

// The record for a command line that `app` (built by cli_command) has
// parsed. Throws the parser's error (CLI::ParseError) when a value the
// definition guarantees is missing; cannot happen with the definition above,
// but a reader that disagrees with its definition must not run a command.
Cli cli_from_matches(const CLI::App& app);

}  // namespace tessaly::cli
