// The built engine, run as a child process: what its exit status and its
// two output streams say for each kind of outcome.
#include <gtest/gtest.h>

#include "core/src/edition.h"
#include "platform/src/child_process.h"
#include "test_support.h"

namespace tessaly::app {
namespace {

namespace fs = std::filesystem;

struct Engine {
  testing::FakeHome home;
  platform::ChildResult run(std::vector<std::string> args,
                            std::vector<std::pair<std::string, std::string>> env = {}) {
    platform::ChildSpec spec;
    spec.program = TESSALY_ENGINE_PATH;
    spec.args = std::move(args);
    spec.set_env = {{"HOME", home.path().string()},
                    {"XDG_CONFIG_HOME", (home / ".config").string()},
                    {"XDG_DATA_HOME", (home / ".local/share").string()},
                    {"XDG_CACHE_HOME", (home / ".cache").string()}};
    for (auto& kv : env) spec.set_env.push_back(std::move(kv));
    spec.time_limit = std::chrono::seconds(60);
    return platform::run_child(spec);
  }
};

TEST(EngineExit, HelpVersionAndNoCommandEndWithStatusZeroOnStandardOutput) {
  Engine engine;
  for (const auto& args : {std::vector<std::string>{}, {"--help"}, {"daemon", "-h"}}) {
    auto r = engine.run(args);
    ASSERT_EQ(r.ending, platform::ChildResult::Ending::Exited);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("daemon"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
  }
  auto r = engine.run({"--version"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.rfind(std::string(edition::current().id) + " ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find(" HEAD)\n"), std::string::npos) << r.out;
}

TEST(EngineExit, AMalformedCommandLineEndsWithStatusTwoBeforeAnythingRuns) {
  Engine engine;
  for (const auto& args : {std::vector<std::string>{"transcribe", "a.m4a"},
                           {"daemon", "--port", "65536"},
                           {"--no-such-option"}}) {
    auto r = engine.run(args);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "");
  }
  EXPECT_FALSE(fs::exists(engine.home / ".config")) << "nothing may be created before parsing";
  EXPECT_FALSE(fs::exists(engine.home / ".cache"));
}

TEST(EngineExit, AFailedCommandPrintsOneErrorLineAndEndsWithStatusOne) {
  Engine engine;
  // A configuration that does not parse stops the daemon command at its
  // first step; the file is left as it was.
  const fs::path config_dir = engine.home / "Vault/.tallowin";
  const std::string broken = "{\"onboarding_complete\": true,}\n";
  testing::write_file(config_dir / "config.json", broken);
  auto r = engine.run({"daemon", "--port", "0"}, {{"KW_CONFIG_DIR", config_dir.string()}});
  ASSERT_EQ(r.ending, platform::ChildResult::Ending::Exited);
  EXPECT_EQ(r.exit_code, 1) << r.err;
  ASSERT_FALSE(r.err.empty());
  EXPECT_EQ(r.err.back(), '\n');
  const std::string last = r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1);
  EXPECT_EQ(last.rfind("Error: ", 0), 0u) << r.err;
  EXPECT_EQ(testing::read_file(config_dir / "config.json"), broken);
}

}  // namespace
}  // namespace tessaly::app
