// One engine per vault: the recognition rule, and the stop of real
// processes standing in for earlier engines.
#include "core-lib/src/startup/one_per_vault.h"

#include <gtest/gtest.h>

#include <csignal>  // layer-check: allow os (signal numbers, to tell how a stand-in ended)

#include "core/src/log.h"
#include "platform/src/child_process.h"
#include "platform/src/process.h"
#include "test_support.h"

namespace tessaly::startup {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::BackgroundChild;

TEST(IsEngineOfThisVault, AllThreeFactsMustHold) {
  const fs::path exe = "/opt/app/tallowind";
  const fs::path cwd = "/home/a/.cache/vaults/x/agent-cwd";
  struct Row {
    const char* what;
    std::optional<fs::path> exe;
    std::vector<std::string> args;
    std::optional<fs::path> cwd;
    bool expected;
  };
  const Row rows[] = {
      {"engine of this vault", exe, {"tallowind", "daemon"}, cwd, true},
      {"with options", exe, {"x", "daemon", "--port", "0"}, cwd, true},
      {"paths spelt differently",
       fs::path("/opt//app/./tallowind"),
       {"x", "daemon"},
       fs::path(cwd.string() + "/"),
       true},
      {"executable unknown", std::nullopt, {"x", "daemon"}, cwd, false},
      {"another executable", fs::path("/opt/app/other"), {"x", "daemon"}, cwd, false},
      {"another subcommand", exe, {"x", "transcribe"}, cwd, false},
      {"subcommand case", exe, {"x", "Daemon"}, cwd, false},
      {"daemon not second", exe, {"x", "--port", "daemon"}, cwd, false},
      {"no subcommand", exe, {"x"}, cwd, false},
      {"no command line", exe, {}, cwd, false},
      {"folder unknown", exe, {"x", "daemon"}, std::nullopt, false},
      {"another vault", exe, {"x", "daemon"}, fs::path("/home/a/.cache/vaults/y/agent-cwd"), false},
  };
  for (const Row& r : rows)
    EXPECT_EQ(is_engine_of_this_vault(r.exe, r.args, r.cwd, exe, cwd), r.expected) << r.what;
}

// Perl stands in for the engine's executable: a script file named after
// the subcommand, run from the vault's folder, gives a process whose
// command line is "perl <subcommand>" and whose working folder is that
// folder.
constexpr const char* kScript =
    "$SIG{TERM} = 'IGNORE' if $ENV{IGNORE_TERM};\n"
    "$| = 1;\n"
    "print qq(ready\\n);\n"
    "sleep while 1;\n";
const fs::path kPerl = "/usr/bin/perl";

class StopEarlierDaemons : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto* dir : {&vault_, &other_vault_}) {
      testing::write_file(dir->path() / "daemon", kScript);
      testing::write_file(dir->path() / "transcribe", kScript);
    }
    options_.clock = &clock_;
    options_.own_executable = kPerl;
    // Each look at the process list comes a quarter second later by the
    // clock; the processes expected to end on the stop request are given
    // the time they need for it.
    options_.pause = [this](std::chrono::milliseconds d) {
      clock_.advance(d);
      ++pauses_;
      for (auto* child : polite_) child->wait_for(10s);
    };
  }

  // A stand-in started in `dir` with `subcommand`, running once it said so.
  std::unique_ptr<BackgroundChild> start(const testing::TempDir& dir, const std::string& subcommand,
                                         bool ignore_term = false) {
    platform::ChildSpec spec;
    spec.program = kPerl.string();
    spec.args = {subcommand};
    spec.working_dir = dir.path();
    if (ignore_term) spec.set_env = {{"IGNORE_TERM", "1"}};
    auto child = std::make_unique<BackgroundChild>(spec);
    EXPECT_EQ(child->read_line(), "ready");
    return child;
  }
  static bool running(const BackgroundChild& c) { return platform::is_pid_running(c.pid()); }
  std::vector<std::string> warnings() const {
    std::vector<std::string> out;
    for (const auto& l : capture_.lines())
      if (l.target == "tessaly::startup" && l.level == spdlog::level::warn)
        out.push_back(l.message);
    return out;
  }
  static std::string serves_line_start(const BackgroundChild& c) {
    return "one daemon per vault: pid " + std::to_string(c.pid()) +
           " already serves this vault (started ";
  }

  testing::TempDir vault_, other_vault_;
  ManualClock clock_;
  StopOptions options_;
  std::vector<BackgroundChild*> polite_;
  int pauses_ = 0;
  log::Capture capture_;
};

TEST_F(StopEarlierDaemons, StopsTheEngineOfThisVaultAndLeavesTheRestAlone) {
  if (!fs::exists(kPerl)) GTEST_SKIP() << "no perl";
  auto engine = start(vault_, "daemon");
  auto command_line_run = start(vault_, "transcribe");
  auto other_vault = start(other_vault_, "daemon");
  platform::ChildSpec sleeper;
  sleeper.program = "sleep";
  sleeper.args = {"600"};
  sleeper.working_dir = vault_.path();
  BackgroundChild unrelated(sleeper);
  polite_ = {engine.get()};

  EXPECT_EQ(stop_earlier_daemons(vault_.path(), 15s, options_), 1u);
  const auto exit = engine->wait_for(10s);
  ASSERT_TRUE(exit);
  EXPECT_TRUE(exit->signalled);
  EXPECT_EQ(exit->code, SIGTERM);
  EXPECT_TRUE(running(*command_line_run));
  EXPECT_TRUE(running(*other_vault));
  EXPECT_TRUE(running(unrelated));
  EXPECT_EQ(pauses_, 1);  // gone at the first look: no waiting for the grace

  const auto lines = warnings();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with(serves_line_start(*engine))) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" s ago); stopping it before this one starts")) << lines[0];
}

TEST_F(StopEarlierDaemons, AnEngineThatIgnoresTheRequestIsForcedAfterTheGrace) {
  if (!fs::exists(kPerl)) GTEST_SKIP() << "no perl";
  auto polite = start(vault_, "daemon");
  auto stubborn = start(vault_, "daemon", /*ignore_term=*/true);
  polite_ = {polite.get()};
  const auto started = clock_.steady_now();

  EXPECT_EQ(stop_earlier_daemons(vault_.path(), 15s, options_), 2u);
  // Forced at the first look at or past the deadline, not before.
  EXPECT_EQ(clock_.steady_now() - started, 15s);
  EXPECT_EQ(pauses_, 60);
  const auto exit = stubborn->wait_for(10s);
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->code, SIGKILL);
  ASSERT_TRUE(polite->wait_for(10s));
  EXPECT_EQ(polite->wait().code, SIGTERM);

  const auto lines = warnings();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "one daemon per vault: pid " + std::to_string(stubborn->pid()) +
                          " did not stop within 15s; forcing it");
}

TEST_F(StopEarlierDaemons, NothingToStop) {
  if (!fs::exists(kPerl)) GTEST_SKIP() << "no perl";
  auto other_vault = start(other_vault_, "daemon");
  EXPECT_EQ(stop_earlier_daemons(vault_.path(), 15s, options_), 0u);
  EXPECT_EQ(pauses_, 0);
  EXPECT_TRUE(running(*other_vault));
  EXPECT_TRUE(warnings().empty());
}

TEST_F(StopEarlierDaemons, TheFolderIsMatchedThroughLinks) {
  if (!fs::exists(kPerl)) GTEST_SKIP() << "no perl";
  // The daemon names its folder through a link (a home folder that is a
  // link, say); the kernel reports the folder itself.
  testing::TempDir links;
  fs::create_directory_symlink(vault_.path(), links / "vault");
  auto engine = start(vault_, "daemon");
  polite_ = {engine.get()};
  EXPECT_EQ(stop_earlier_daemons(links / "vault", 15s, options_), 1u);
  EXPECT_TRUE(engine->wait_for(10s));
}

TEST(DurationOfGrace, IsWrittenAsTheEngineLogsIt) {
  // Through the forced line: a stand-in ignoring the request, grace 1.5 s.
  testing::TempDir vault;
  if (!fs::exists(kPerl)) GTEST_SKIP() << "no perl";
  testing::write_file(vault / "daemon", kScript);
  platform::ChildSpec spec{kPerl.string(), {"daemon"}, vault.path(), {{"IGNORE_TERM", "1"}}};
  BackgroundChild stubborn(spec);
  ASSERT_EQ(stubborn.read_line(), "ready");
  ManualClock clock;
  StopOptions options{&clock, [&](std::chrono::milliseconds d) { clock.advance(d); }, kPerl};
  log::Capture capture;
  EXPECT_EQ(stop_earlier_daemons(vault.path(), 1500ms, options), 1u);
  EXPECT_EQ(capture.find(spdlog::level::warn, "did not stop within 1.5s; forcing it").size(), 1u);
  EXPECT_TRUE(stubborn.wait_for(10s));
}

}  // namespace
}  // namespace tessaly::startup
