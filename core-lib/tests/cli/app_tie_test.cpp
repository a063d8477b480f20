// layer-check: allow os in this file (forks a stand-in for the shell's process)
#include "core-lib/src/cli/app_tie.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/src/process.h"

namespace tessaly::cli {
namespace {

TEST(ParseAppPid, TakesAnUnsigned32BitDecimalWithOptionalPlusAndWhiteSpace) {
  const struct {
    const char* text;
    std::optional<std::uint32_t> pid;
  } rows[] = {
      {"1234", 1234u},
      {"  1234\n", 1234u},
      {"\u00a01234\u2003", 1234u},  // Unicode white space too
      {"+1234", 1234u},
      {"4294967295", 4294967295u},
      {"0", 0u},  // parses; opening it fails
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"+", std::nullopt},
      {"-1234", std::nullopt},
      {"++1", std::nullopt},
      {"+-1", std::nullopt},
      {"12a", std::nullopt},
      {"0x10", std::nullopt},
      {"4294967296", std::nullopt},
      {"12 34", std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(parse_app_pid(row.text), row.pid) << '"' << row.text << '"';
  }
}

TEST(TieToApp, OpensOnlyALiveProcessNamedByTheVariable) {
  Environment env;
  EXPECT_FALSE(tie_to_app(env));  // unset
  env.app_pid = "";
  EXPECT_FALSE(tie_to_app(env));
  env.app_pid = "0";
  EXPECT_FALSE(tie_to_app(env));
  env.app_pid = " +" + std::to_string(platform::current_pid()) + " ";
  EXPECT_TRUE(tie_to_app(env));

  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  env.app_pid = std::to_string(ended);
  EXPECT_FALSE(tie_to_app(env));
  EXPECT_EQ(app_handle_label(), "the app's process handle");
}

}  // namespace
}  // namespace tessaly::cli
