#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <sstream>
#include <vector>

#include "core-lib/src/app/entry.h"
#include "core/src/edition.h"

namespace tessaly::app {
namespace {

struct Parse {
  ParsedCommandLine result;
  std::string out;
  std::string err;
};

Parse parse(std::vector<std::string> words) {
  std::vector<const char*> argv{"/opt/engine/tallowind"};
  for (const auto& w : words) argv.push_back(w.c_str());
  std::ostringstream out, err;
  Parse p{parse_command_line(static_cast<int>(argv.size()), argv.data(), out, err)};
  p.out = out.str();
  p.err = err.str();
  return p;
}

std::string joined(const std::vector<std::string>& words) {
  std::string s;
  for (const auto& w : words) s += (s.empty() ? "" : " ") + w;
  return s;
}

TEST(CommandLine, DaemonTakesItsFourOptions) {
  struct Row {
    std::vector<std::string> words;
    cli::DaemonOptions expected;
  };
  const Row rows[] = {
      {{"daemon"}, {}},
      {{"daemon", "--once"}, {.once = true}},
      {{"daemon", "--port", "8080"}, {.port = 8080}},
      {{"daemon", "--port=65535"}, {.port = 65535}},
      {{"daemon", "--port", "0"}, {.port = 0}},
      {{"daemon", "--force-migrate"}, {.force_migrate = true}},
      {{"daemon", "--idle-shutdown", "300"}, {.idle_shutdown = 300}},
      {{"daemon", "--idle-shutdown", "0"}, {.idle_shutdown = 0}},
      {{"daemon", "--idle-shutdown", "18446744073709551615"},
       {.idle_shutdown = 18446744073709551615ull}},
      {{"daemon", "--once", "--port", "1", "--force-migrate", "--idle-shutdown", "5"},
       {.once = true, .port = 1, .force_migrate = true, .idle_shutdown = 5}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(joined(row.words));
    Parse p = parse(row.words);
    ASSERT_TRUE(p.result.cli.has_value()) << p.err;
    ASSERT_TRUE(p.result.cli->command.has_value());
    const auto& got = std::get<cli::DaemonOptions>(*p.result.cli->command);
    EXPECT_EQ(got.once, row.expected.once);
    EXPECT_EQ(got.port, row.expected.port);
    EXPECT_EQ(got.force_migrate, row.expected.force_migrate);
    EXPECT_EQ(got.idle_shutdown, row.expected.idle_shutdown);
    EXPECT_EQ(p.out + p.err, "");
  }
}

TEST(CommandLine, MalformedCommandLinesEndWithStatusTwoAndUsageOnStandardError) {
  const std::vector<std::string> rows[] = {
      {"transcribe"},  // not built: does not exist
      {"stats", "--json"},
      {"--bogus"},
      {"daemon", "--bogus"},
      {"daemon", "extra"},
      {"daemon", "--port"},
      {"daemon", "--port", "65536"},
      {"daemon", "--port", "-1"},
      {"daemon", "--port", "abc"},
      {"daemon", "--port", "0x10"},  // the parser alone would read hex
      {"daemon", "--port", " 80"},
      {"daemon", "--port", "+80"},
      {"daemon", "--port", "1", "--port", "2"},
      {"daemon", "--idle-shutdown", "-1"},  // the parser alone would wrap it to "never"
      {"daemon", "--idle-shutdown", "18446744073709551616"},
      {"daemon", "--idle-shutdown", "1.5"},
      {"daemon", "--once", "--once"},
      {"daemon", "--once=yes"},
      {"daemon", "daemon"},
  };
  for (const auto& words : rows) {
    SCOPED_TRACE(joined(words));
    Parse p = parse(words);
    EXPECT_FALSE(p.result.cli.has_value());
    EXPECT_EQ(p.result.exit_status, kExitUsage);
    EXPECT_EQ(p.out, "");
    EXPECT_NE(p.err, "");
  }
}

TEST(CommandLine, HelpAndVersionGoToStandardOutputWithStatusZero) {
  Parse version = parse({"--version"});
  EXPECT_FALSE(version.result.cli.has_value());
  EXPECT_EQ(version.result.exit_status, 0);
  EXPECT_EQ(version.out, std::string(edition::current().id) + " " + cli::version_text() + "\n");
  EXPECT_EQ(parse({"-V"}).out, version.out);
  EXPECT_EQ(version.err, "");

  const std::string commit = cli::build_commit();
  if (commit != "unknown") {
    EXPECT_EQ(commit.size(), 9u);
    EXPECT_EQ(commit.find_first_not_of("0123456789abcdef"), std::string::npos);
  }
  EXPECT_EQ(cli::version_text(), std::string(TESSALY_VERSION) + " (" + commit + " HEAD)");

  for (const auto& words : {std::vector<std::string>{"--help"}, {"-h"}}) {
    Parse help = parse(words);
    EXPECT_EQ(help.result.exit_status, 0);
    EXPECT_FALSE(help.result.cli.has_value());
    EXPECT_NE(help.out.find(std::string(edition::current().display_name) + " CLI"),
              std::string::npos)
        << help.out;
    EXPECT_NE(help.out.find("daemon"), std::string::npos);
    EXPECT_NE(help.out.find("tallowind"), std::string::npos) << "program name from argument 0";
    EXPECT_EQ(help.err, "");
  }

  Parse daemon_help = parse({"daemon", "--help"});
  EXPECT_EQ(daemon_help.result.exit_status, 0);
  for (const char* text : {"--once", "--port", "--force-migrate", "--idle-shutdown",
                           "IDLE_SHUTDOWN", "Omit to never self-reap"}) {
    EXPECT_NE(daemon_help.out.find(text), std::string::npos) << text;
  }
  EXPECT_EQ(parse({"daemon", "--version"}).result.exit_status, kExitUsage)
      << "the version is the top-level command's alone";
}

TEST(CommandLine, NoSubcommandIsAcceptedAndHoldsNone) {
  Parse p = parse({});
  ASSERT_TRUE(p.result.cli.has_value());
  EXPECT_FALSE(p.result.cli->command.has_value());
  EXPECT_EQ(p.out + p.err, "");
}

TEST(CommandLine, ReadingAMissingValueIsAParseError) {
  // The definition supplies every default, so only a reader that disagrees
  // with it meets this; it must not run a command with a made-up value.
  auto app = cli::cli_command();
  app->get_subcommand("daemon")->get_option("--port")->default_str("");
  std::vector<std::string> args{"daemon"};
  app->parse(args);
  try {
    cli::cli_from_matches(*app);
    FAIL() << "a missing port was read";
  } catch (const CLI::RequiredError& e) {
    EXPECT_STREQ(e.what(), "the following required argument was not provided: port");
  }
}

}  // namespace
}  // namespace tessaly::app
