#include "platform/src/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/src/os_error.h"
#include "platform/src/unique_fd.h"

extern char** environ;

namespace tessaly::platform {
namespace {

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

Pipe make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw_errno("cannot make a pipe");
  return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

void set_non_blocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// This process's environment with `overrides` set on top.
std::vector<std::string> child_environment(
    const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::vector<std::string> out;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string_view entry(*e);
    std::string_view name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& [key, value] : overrides) replaced = replaced || key == name;
    if (!replaced) out.emplace_back(entry);
  }
  for (const auto& [key, value] : overrides) out.push_back(key + "=" + value);
  return out;
}

std::vector<char*> pointers(std::vector<std::string>& words) {
  std::vector<char*> out;
  for (auto& w : words) out.push_back(w.data());
  out.push_back(nullptr);
  return out;
}

// Frees the spawn attributes and file actions however the start ends.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
};

// Starts `spec`'s program with the standard streams `setup` arranges, in
// `spec`'s working folder, in a process group of its own (so a kill on
// timeout also reaches what it started), with default signal handling and
// an empty mask whatever this process ignores (it ignores SIGPIPE).
pid_t spawn(const ChildSpec& spec, SpawnSetup& setup) {
  if (spec.working_dir) {
    posix_spawn_file_actions_addchdir_np(&setup.actions, spec.working_dir->c_str());
  }
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigset_t empty;
  sigemptyset(&empty);
  posix_spawnattr_setflags(&setup.attr,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setpgroup(&setup.attr, 0);
  posix_spawnattr_setsigdefault(&setup.attr, &defaults);
  posix_spawnattr_setsigmask(&setup.attr, &empty);

  std::vector<std::string> argv_words;
  argv_words.push_back(spec.program);
  argv_words.insert(argv_words.end(), spec.args.begin(), spec.args.end());
  std::vector<std::string> env_words = child_environment(spec.set_env);
  auto argv = pointers(argv_words);
  auto envp = pointers(env_words);
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, spec.program.c_str(), &setup.actions, &setup.attr, argv.data(),
                          envp.data());
  if (rc != 0) throw_os_error(rc, "cannot run " + spec.program);
  return pid;
}

// Reads what is there; closes `fd` at the end of the stream or on a failed
// read (keeping what came before).
void read_some(UniqueFd& fd, std::string& into) {
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    fd.reset();
    return;
  }
}

// Writes what the pipe takes of `rest`; closes `fd` when all is written or
// the child stopped reading. A child that ends without reading its input
// must not take this process down with SIGPIPE, whatever this process does
// with that signal: it is blocked for the write, and one it raised is taken
// back before it is unblocked.
void write_some(UniqueFd& fd, std::string_view& rest) {
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigset_t pending;
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  sigset_t old_mask;
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask);
  struct Restore {
    const sigset_t& pipe_signal;
    const sigset_t& old_mask;
    bool was_pending;
    ~Restore() {
      if (!was_pending) {
        timespec zero{};
        while (sigtimedwait(&pipe_signal, nullptr, &zero) > 0) {
        }
      }
      pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    }
  } restore{pipe_signal, old_mask, was_pending};
  while (!rest.empty()) {
    ssize_t n = ::write(fd.get(), rest.data(), rest.size());
    if (n > 0) {
      rest.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    break;  // EPIPE and the like: the child does not want the rest
  }
  fd.reset();
}

}  // namespace

ChildResult run_child(const ChildSpec& spec) {
  Pipe out = make_pipe();
  Pipe err = make_pipe();
  std::optional<Pipe> in;
  if (spec.input) in = make_pipe();

  SpawnSetup setup;
  auto& actions = setup.actions;
  if (in) {
    posix_spawn_file_actions_adddup2(&actions, in->read.get(), STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, out.write.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write.get(), STDERR_FILENO);
  const pid_t pid = spawn(spec, setup);
  // The child holds its own copies now.
  out.write.reset();
  err.write.reset();
  UniqueFd in_fd;
  if (in) {
    in->read.reset();
    in_fd = std::move(in->write);
    set_non_blocking(in_fd.get());
  }
  set_non_blocking(out.read.get());
  set_non_blocking(err.read.get());

  auto now = spec.now ? spec.now : [] { return std::chrono::steady_clock::now(); };
  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (spec.time_limit) deadline = now() + *spec.time_limit;
  std::string_view pending = spec.input ? std::string_view(*spec.input) : std::string_view();

  ChildResult result;
  bool exited = false;
  int status = 0;
  for (;;) {
    if (!exited) {
      pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r < 0 && errno != EINTR) {
        int e = errno;
        ::kill(-pid, SIGKILL);
        throw_os_error(e, "cannot wait for " + spec.program);
      }
      if (r == pid) {
        exited = true;
        in_fd.reset();
      }
    }
    if (exited && !out.read && !err.read) break;
    if (deadline && now() > *deadline) {
      ::kill(-pid, SIGKILL);
      if (!exited) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
      }
      result.ending = ChildResult::Ending::TimedOut;
      return result;
    }
    pollfd fds[3];
    nfds_t count = 0;
    UniqueFd* owners[3];
    for (UniqueFd* fd : {&out.read, &err.read}) {
      if (*fd) {
        fds[count] = {fd->get(), POLLIN, 0};
        owners[count++] = fd;
      }
    }
    if (in_fd) {
      fds[count] = {in_fd.get(), POLLOUT, 0};
      owners[count++] = &in_fd;
    }
    int ready = ::poll(count ? fds : nullptr, count, static_cast<int>(spec.poll_interval.count()));
    if (ready <= 0) continue;  // timeout or EINTR: look at the child again
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (owners[i] == &in_fd) {
        write_some(in_fd, pending);
      } else {
        read_some(*owners[i], owners[i] == &out.read ? result.out : result.err);
      }
    }
  }
  if (WIFEXITED(status)) {
    result.ending = ChildResult::Ending::Exited;
    result.exit_code = WEXITSTATUS(status);
  } else {
    result.ending = ChildResult::Ending::Signalled;
  }
  return result;
}

BackgroundChild::BackgroundChild(const ChildSpec& spec) {
  Pipe out = make_pipe();
  SpawnSetup setup;
  auto& actions = setup.actions;
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.write.get(), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_ = static_cast<int32_t>(spawn(spec, setup));
  out_fd_ = out.read.release();
}

BackgroundChild::~BackgroundChild() {
  if (!exit_ && pid_ > 0) {
    ::kill(static_cast<pid_t>(pid_), SIGKILL);
    wait();
  }
  if (out_fd_ >= 0) ::close(out_fd_);
}

std::optional<std::string> BackgroundChild::read_line() {
  for (;;) {
    auto newline = buffered_.find('\n');
    if (newline != std::string::npos) {
      std::string line = buffered_.substr(0, newline);
      buffered_.erase(0, newline + 1);
      return line;
    }
    if (out_fd_ < 0) return std::nullopt;
    char buffer[4096];
    ssize_t n = ::read(out_fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(out_fd_);
      out_fd_ = -1;
      continue;
    }
    buffered_.append(buffer, static_cast<std::size_t>(n));
  }
}

std::optional<BackgroundChild::Exit> BackgroundChild::wait_for(std::chrono::milliseconds limit) {
  if (exit_) return exit_;
  // Through syscall: this C library's pidfd_open declaration lacks C linkage.
  UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid_), 0)));
  if (!pidfd) throw_errno("cannot watch process " + std::to_string(pid_));
  // The descriptor becomes readable when the process ends.
  pollfd fd{pidfd.get(), POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&fd, 1, static_cast<int>(limit.count()));
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return std::nullopt;
  return wait();
}

BackgroundChild::Exit BackgroundChild::wait() {
  if (exit_) return *exit_;
  int status = 0;
  while (::waitpid(static_cast<pid_t>(pid_), &status, 0) < 0) {
    if (errno != EINTR) throw_errno("cannot wait for process " + std::to_string(pid_));
  }
  Exit e;
  if (WIFSIGNALED(status)) {
    e.signalled = true;
    e.code = WTERMSIG(status);
  } else {
    e.code = WEXITSTATUS(status);
  }
  exit_ = e;
  return e;
}

}  // namespace tessaly::platform
