// Running another program to its end: an argument vector (never a shell
// line), an optional working folder, environment variables set on top of
// this process's own, text for its standard input, both output streams
// captured whole, and a time limit after which it is killed.
//
// Blocks the calling thread; any thread may call; no state between calls.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessaly::platform {

struct ChildSpec {
  // The program: a name without "/" is looked up along this process's PATH,
  // as the shell would; a path is run as given.
  std::string program;
  // The arguments after the program name, each passed as one word.
  std::vector<std::string> args;
  // The child's working folder; this process's own when unset.
  std::optional<std::filesystem::path> working_dir;
  // Variables set (or replaced) in the child's copy of this process's
  // environment.
  std::vector<std::pair<std::string, std::string>> set_env;
  // Written to the child's standard input, which is then closed; without
  // it the standard input is the null device.
  std::optional<std::string> input;
  // How long the child may run; none waits for as long as it takes.
  std::optional<std::chrono::steady_clock::duration> time_limit;
  // The time source of the limit (a monotonic clock); tests give one that
  // moves as they like. The steady clock when unset.
  std::function<std::chrono::steady_clock::time_point()> now;
  // How often the runner looks again while nothing happens.
  std::chrono::milliseconds poll_interval{50};
};

struct ChildResult {
  enum class Ending {
    Exited,     // ended by itself; exit_code holds its status
    Signalled,  // ended by a signal it was sent from elsewhere
    TimedOut,   // ran past the time limit and was killed
  };
  Ending ending = Ending::Exited;
  int exit_code = -1;  // for Exited
  // What it wrote to its standard output and standard error, as bytes.
  std::string out;
  std::string err;
};

// Starts the program described by `spec` and waits until it has ended and
// both its output streams are closed, or until the time limit passes: then
// the child and everything it started in its process group are killed, and
// the answer is TimedOut with what was read so far.
//
// Throws std::system_error ("cannot run <program>" over the system's reason)
// when the program cannot be started (not found, not executable, the
// working folder missing) and when waiting for it fails.
ChildResult run_child(const ChildSpec& spec);

// A program left running while this process goes on: started from
// `spec`'s program, arguments, working folder and variables (its standard
// input and error the null device, its standard output a pipe this object
// reads; input and the time limit do not apply), in a process group of its
// own. The object owns the child: when it goes, a child not yet waited for
// is killed (SIGKILL) and reaped.
//
// One thread at a time per object.
class BackgroundChild {
 public:
  // Throws std::system_error ("cannot run <program>") when it cannot start.
  explicit BackgroundChild(const ChildSpec& spec);
  ~BackgroundChild();
  BackgroundChild(const BackgroundChild&) = delete;
  BackgroundChild& operator=(const BackgroundChild&) = delete;

  int32_t pid() const { return pid_; }

  // The next line the child writes to its standard output, without the
  // line end; blocks until it comes. None when the output ends first.
  std::optional<std::string> read_line();

  // How it ended.
  struct Exit {
    bool signalled = false;  // ended by a signal; `code` is its number
    int code = 0;            // the exit status or the signal number
  };
  // Waits until the child has ended and reaps it; the same answer when
  // asked again.
  Exit wait();

  // Waits at most `limit` for the child to end; reaps it when it has. None
  // when it still runs.
  std::optional<Exit> wait_for(std::chrono::milliseconds limit);

 private:
  int32_t pid_ = -1;
  int out_fd_ = -1;
  std::string buffered_;
  std::optional<Exit> exit_;
};

}  // namespace tessaly::platform
