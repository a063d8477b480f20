// The process list, the stop and kill signals, and children left running in
// the background.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/src/child_process.h"
#include "platform/src/process.h"
#include "test_support.h"

namespace tessaly::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::optional<ProcessEntry> entry_of(int32_t pid) {
  for (auto& e : list_processes())
    if (e.pid == pid) return e;
  return std::nullopt;
}

// A perl process that says "ready" once it runs and then waits for a signal.
ChildSpec waiting_perl(const fs::path& cwd, std::vector<std::string> args = {}) {
  ChildSpec spec;
  spec.program = "/usr/bin/perl";
  spec.args = {"-e", "$| = 1; print qq(ready\\n); sleep while 1;"};
  spec.args.insert(spec.args.end(), args.begin(), args.end());
  spec.working_dir = cwd;
  return spec;
}

TEST(ListProcesses, ShowsThisProcess) {
  const auto self = entry_of(current_pid());
  ASSERT_TRUE(self);
  EXPECT_EQ(self->user_id, current_user_id());
  EXPECT_EQ(self->executable, current_executable());
  EXPECT_EQ(self->working_dir, fs::current_path());
  ASSERT_FALSE(self->args.empty());
  EXPECT_TRUE(self->run_seconds.has_value());
  ASSERT_TRUE(current_executable());
  EXPECT_EQ(current_executable()->filename(), "platform_tests");
}

TEST(ListProcesses, ShowsAChildWithItsFolderAndArgumentsUntilItEnds) {
  testing::TempDir dir;
  BackgroundChild child(waiting_perl(dir.path(), {"daemon", "two words", ""}));
  ASSERT_EQ(child.read_line(), "ready");
  auto e = entry_of(child.pid());
  ASSERT_TRUE(e);
  EXPECT_EQ(e->executable, fs::path("/usr/bin/perl"));
  EXPECT_EQ(e->working_dir, fs::canonical(dir.path()));
  ASSERT_EQ(e->args.size(), 6u);
  EXPECT_EQ(e->args[0], "/usr/bin/perl");
  EXPECT_EQ(e->args[3], "daemon");
  EXPECT_EQ(e->args[4], "two words");
  EXPECT_EQ(e->args[5], "");
  EXPECT_LE(e->run_seconds.value_or(99), 5u);
  // Asked for by its program, spelt another way: found; asked for another: not.
  auto by_program = list_processes(fs::path("/usr//bin/./perl"));
  EXPECT_TRUE(std::any_of(by_program.begin(), by_program.end(),
                          [&](const ProcessEntry& p) { return p.pid == child.pid(); }));
  EXPECT_TRUE(std::all_of(by_program.begin(), by_program.end(), [](const ProcessEntry& p) {
    return p.executable == fs::path("/usr/bin/perl");
  }));
  by_program = list_processes(fs::path("/usr/bin/perl5-not-there"));
  EXPECT_TRUE(by_program.empty());

  EXPECT_TRUE(request_process_stop(child.pid()));
  const auto exit = child.wait_for(10s);
  ASSERT_TRUE(exit);
  EXPECT_TRUE(exit->signalled);
  EXPECT_EQ(exit->code, SIGTERM);
  EXPECT_FALSE(entry_of(child.pid()));
  EXPECT_FALSE(request_process_stop(child.pid()));  // gone
}

TEST(ListProcesses, LeavesZombiesOut) {
  testing::TempDir dir;
  ChildSpec spec = waiting_perl(dir.path());
  spec.args = {"-e", "exit 3"};
  BackgroundChild child(spec);
  EXPECT_EQ(child.read_line(), std::nullopt);  // output closed: it has ended
  // Not reaped yet: a zombie until wait, and not in the list.
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child.pid()), &info, WEXITED | WNOWAIT), 0);
  EXPECT_FALSE(entry_of(child.pid()));
  const auto exit = child.wait();
  EXPECT_FALSE(exit.signalled);
  EXPECT_EQ(exit.code, 3);
}

TEST(ListProcesses, AnExecutableRemovedSinceTheStartKeepsItsPath) {
  testing::TempDir dir;
  const fs::path program = dir / "engine";
  fs::copy_file("/usr/bin/perl", program);
  ChildSpec spec = waiting_perl(dir.path());
  spec.program = program.string();
  BackgroundChild child(spec);
  ASSERT_EQ(child.read_line(), "ready");
  fs::remove(program);
  const auto e = entry_of(child.pid());
  ASSERT_TRUE(e);
  EXPECT_EQ(e->executable, fs::canonical(dir.path()) / "engine");
}

TEST(KillProcess, EndsAProcessThatIgnoresTheStopRequest) {
  testing::TempDir dir;
  ChildSpec spec = waiting_perl(dir.path());
  spec.args = {"-e", "$SIG{TERM} = 'IGNORE'; $| = 1; print qq(ready\\n); sleep while 1;"};
  BackgroundChild child(spec);
  ASSERT_EQ(child.read_line(), "ready");
  EXPECT_TRUE(request_process_stop(child.pid()));
  EXPECT_EQ(child.wait_for(200ms), std::nullopt);  // still running
  EXPECT_TRUE(kill_process(child.pid()));
  const auto exit = child.wait_for(10s);
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->code, SIGKILL);
}

TEST(KillProcess, ImpossibleIdsAreRefused) {
  for (int32_t pid : {0, -1}) {
    EXPECT_FALSE(kill_process(pid));
    EXPECT_FALSE(request_process_stop(pid));
  }
}

TEST(BackgroundChild, IsKilledWhenItGoesAndReportsAMissingProgram) {
  testing::TempDir dir;
  int32_t pid = 0;
  {
    BackgroundChild child(waiting_perl(dir.path()));
    pid = child.pid();
    ASSERT_EQ(child.read_line(), "ready");
  }
  EXPECT_FALSE(entry_of(pid));
  ChildSpec missing;
  missing.program = (dir / "nothing-here").string();
  EXPECT_THROW(BackgroundChild{missing}, std::system_error);
}

}  // namespace
}  // namespace tessaly::platform
