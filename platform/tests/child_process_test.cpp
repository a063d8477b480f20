#include "platform/src/child_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

#include "platform/src/process.h"

namespace tessaly::platform {
namespace {

using Ending = ChildResult::Ending;

ChildSpec shell(std::string script) {
  ChildSpec spec;
  spec.program = "sh";
  spec.args = {"-c", std::move(script)};
  return spec;
}

TEST(RunChild, CapturesBothStreamsAndTheExitCode) {
  struct Case {
    std::string script;
    int code;
    std::string out, err;
  } cases[] = {
      {"printf 'hello'", 0, "hello", ""},
      {"printf 'a\\n' >&2; printf 'b'; exit 3", 3, "b", "a\n"},
      {"exit 128", 128, "", ""},
      {"printf '\\377\\376'", 0, "\xff\xfe", ""},  // bytes come back as bytes
  };
  for (const auto& c : cases) {
    ChildResult r = run_child(shell(c.script));
    EXPECT_EQ(r.ending, Ending::Exited) << c.script;
    EXPECT_EQ(r.exit_code, c.code) << c.script;
    EXPECT_EQ(r.out, c.out) << c.script;
    EXPECT_EQ(r.err, c.err) << c.script;
  }
}

TEST(RunChild, ArgumentsAreWordsNotShellText) {
  ChildSpec spec;
  spec.program = "printf";
  spec.args = {"%s|%s", "$(echo no) ; x", "--version"};
  ChildResult r = run_child(spec);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "$(echo no) ; x|--version");
}

TEST(RunChild, WorkingFolderEnvironmentAndInput) {
  auto dir = std::filesystem::temp_directory_path();
  ChildSpec spec = shell("pwd; printf '%s|%s|' \"$TESSALY_CHILD_A\" \"$HOME\"; cat");
  spec.working_dir = dir;
  spec.set_env = {{"TESSALY_CHILD_A", "set on top"}, {"HOME", "/elsewhere"}};
  spec.input = "from stdin";
  ChildResult r = run_child(spec);
  EXPECT_EQ(r.out, std::filesystem::canonical(dir).string() + "\nset on top|/elsewhere|from stdin");
}

TEST(RunChild, StandardInputIsEmptyWithoutInput) {
  ChildResult r = run_child(shell("cat; echo done"));
  EXPECT_EQ(r.out, "done\n");
}

TEST(RunChild, LargeOutputOnBothStreamsDoesNotBlock) {
  // Far more than a pipe holds, on both streams at once.
  ChildResult r = run_child(shell("head -c 1000000 /dev/zero; head -c 700000 /dev/zero >&2"));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.size(), 1000000u);
  EXPECT_EQ(r.err.size(), 700000u);
}

TEST(RunChild, ChildThatIgnoresItsInputStillEnds) {
  ChildSpec spec = shell("exit 0");
  spec.input = std::string(1 << 20, 'x');
  EXPECT_EQ(run_child(spec).exit_code, 0);
}

TEST(RunChild, ProgramThatCannotStartThrows) {
  for (std::string program : {"tessaly-no-such-program", "/no/such/dir/prog"}) {
    ChildSpec spec;
    spec.program = program;
    try {
      run_child(spec);
      ADD_FAILURE() << program;
    } catch (const std::system_error& e) {
      EXPECT_NE(std::string(e.what()).find("cannot run " + program), std::string::npos);
    }
  }
  ChildSpec missing_folder = shell("true");
  missing_folder.working_dir = "/no/such/folder/here";
  EXPECT_THROW(run_child(missing_folder), std::system_error);
}

TEST(RunChild, KilledWhenItRunsPastTheLimit) {
  // Each look at the clock moves it a minute on, so the limit passes on
  // the third look without waiting for it.
  std::atomic<int> looks{0};
  ChildSpec spec = shell("printf started; sleep 600 & sleep 600");
  spec.time_limit = std::chrono::minutes(2);
  spec.now = [&] {
    return std::chrono::steady_clock::time_point{} + std::chrono::minutes(looks++);
  };
  spec.poll_interval = std::chrono::milliseconds(1);
  ChildResult r = run_child(spec);
  EXPECT_EQ(r.ending, Ending::TimedOut);
  EXPECT_GE(looks.load(), 4);
}

}  // namespace
}  // namespace tessaly::platform

namespace tessaly::platform {
namespace {

RunningChild::Spec background(std::string script) {
  RunningChild::Spec spec;
  spec.program = "sh";
  spec.args = {"-c", std::move(script)};
  return spec;
}

// Asks until the child has ended; a child that has ended answers within a
// few questions, one that runs on never does.
bool ends_soon(RunningChild& child) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < give_up) {
    if (child.has_ended()) return true;
    std::this_thread::yield();
  }
  return false;
}

TEST(RunningChild, AnswersWithoutWaitingWhetherItHasEnded) {
  RunningChild running = RunningChild::start(background("exec sleep 30"));
  EXPECT_FALSE(running.has_ended());
  EXPECT_TRUE(is_pid_running(running.pid()));
  running.kill();
  EXPECT_TRUE(ends_soon(running));
  EXPECT_FALSE(is_pid_running(running.pid()));
  // Asking again, killing or waiting once it is reaped are harmless.
  EXPECT_TRUE(running.has_ended());
  running.kill();
  running.wait();

  RunningChild quick = RunningChild::start(background("exit 3"));
  EXPECT_TRUE(ends_soon(quick));
}

TEST(RunningChild, SendsBothStreamsToTheFileWithTheEnvironmentSet) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("running-child-" + std::to_string(current_pid()) + ".log");
  std::filesystem::remove(file);
  {
    auto spec = background("echo \"out $PROBE_VALUE\"; echo err >&2");
    spec.set_env = {{"PROBE_VALUE", "set"}};
    spec.output_file = file;
    RunningChild child = RunningChild::start(spec);
    child.wait();
    EXPECT_TRUE(child.has_ended());
  }
  {
    auto spec = background("echo again");
    spec.output_file = file;
    RunningChild::start(spec).wait();
  }
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "out set\nerr\nagain\n");  // appended, not truncated
  std::filesystem::remove(file);
}

TEST(RunningChild, DroppingAHandleKillsAndReapsItsChild) {
  int32_t pid = 0;
  {
    RunningChild child = RunningChild::start(background("exec sleep 30"));
    pid = child.pid();
    RunningChild moved = std::move(child);  // the moved-from handle owns nothing
  }
  EXPECT_FALSE(is_pid_running(pid));
}

TEST(RunningChild, AProgramThatCannotStartIsAnError) {
  RunningChild::Spec spec;
  spec.program = "/nonexistent/program";
  EXPECT_THROW(RunningChild::start(spec), std::system_error);
  auto bad_file = background("true");
  bad_file.output_file = "/nonexistent/folder/out.log";
  EXPECT_THROW(RunningChild::start(bad_file), std::system_error);
}

}  // namespace
}  // namespace tessaly::platform
