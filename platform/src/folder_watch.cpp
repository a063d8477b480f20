#include "platform/src/folder_watch.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "platform/src/os_error.h"

namespace tessaly::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kChanges = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE |
                                   IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF |
                                   IN_MOVE_SELF;

bool is_under(const fs::path& p, const fs::path& dir) {
  auto mismatch = std::mismatch(dir.begin(), dir.end(), p.begin(), p.end());
  return mismatch.first == dir.end();
}

}  // namespace

FolderWatch::FolderWatch() {
  inotify_ = UniqueFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!inotify_) throw_errno("cannot create a file watcher");
  wake_ = UniqueFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!wake_) throw_errno("cannot create a file watcher");
}

FolderWatch::~FolderWatch() = default;

void FolderWatch::watch(const fs::path& root) {
  // The root may be a link to a folder: it is followed, the rest are not.
  const int wd = ::inotify_add_watch(inotify_.get(), root.c_str(), kChanges | IN_ONLYDIR);
  if (wd < 0) throw_errno("cannot watch " + quoted(root));
  folders_[wd] = root;
  FolderEvents ignored;
  std::error_code ec;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (it->symlink_status(type_ec).type() == fs::file_type::directory) {
      add_tree(it->path(), false, ignored);
    }
  }
  if (ec || ignored.overflow) pending_overflow_ = true;
}

void FolderWatch::add_tree(const fs::path& dir, bool report_contents, FolderEvents& out) {
  const int wd = ::inotify_add_watch(inotify_.get(), dir.c_str(),
                                     kChanges | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK);
  if (wd < 0) {
    // Gone again, or replaced by a file: its own events say so. Anything
    // else (the watch limit, mostly) leaves a part of the tree unseen.
    if (errno != ENOENT && errno != ENOTDIR) out.overflow = true;
    return;
  }
  // A folder moved within the tree keeps its descriptor: the path is updated.
  folders_[wd] = dir;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (report_contents) out.paths.push_back(it->path());
    std::error_code type_ec;
    if (it->symlink_status(type_ec).type() == fs::file_type::directory) {
      add_tree(it->path(), report_contents, out);
    }
  }
  if (ec && ec != std::errc::no_such_file_or_directory) out.overflow = true;
}

void FolderWatch::forget_tree(const fs::path& dir) {
  for (auto it = folders_.begin(); it != folders_.end();) {
    if (is_under(it->second, dir)) {
      ::inotify_rm_watch(inotify_.get(), it->first);
      it = folders_.erase(it);
    } else {
      ++it;
    }
  }
}

void FolderWatch::read_events(FolderEvents& out) {
  alignas(inotify_event) char buf[64 * 1024];
  while (true) {
    const ssize_t n = ::read(inotify_.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN) out.overflow = true;
      return;
    }
    for (ssize_t off = 0; off < n;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
      off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      if (ev->mask & IN_Q_OVERFLOW) {
        out.overflow = true;
        continue;
      }
      auto folder = folders_.find(ev->wd);
      if (folder == folders_.end()) continue;
      if (ev->mask & IN_IGNORED) {
        folders_.erase(folder);
        continue;
      }
      const fs::path path = ev->len > 0 ? folder->second / ev->name : folder->second;
      out.paths.push_back(path);
      if (ev->mask & IN_ISDIR) {
        // A folder leaving its place loses its watches; where it lands in
        // the tree, its arrival adds them again.
        if (ev->mask & IN_MOVED_FROM) forget_tree(path);
        if (ev->mask & (IN_CREATE | IN_MOVED_TO)) add_tree(path, true, out);
      }
    }
  }
}

FolderEvents FolderWatch::wait(std::optional<std::chrono::milliseconds> timeout) {
  using clock = std::chrono::steady_clock;
  const auto deadline = timeout ? std::optional(clock::now() + *timeout) : std::nullopt;
  FolderEvents out;
  if (pending_overflow_) {
    pending_overflow_ = false;
    out.overflow = true;
  }
  while (!stopped_.load()) {
    read_events(out);
    if (!out.empty()) return out;
    int wait_ms = -1;
    if (deadline) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - clock::now());
      if (left.count() <= 0) return out;
      wait_ms = static_cast<int>(std::min<std::int64_t>(left.count(), 1 << 30));
    }
    pollfd fds[2] = {{inotify_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
    if (::poll(fds, 2, wait_ms) < 0 && errno != EINTR) throw_errno("cannot wait for file changes");
  }
  return {};
}

void FolderWatch::stop() {
  stopped_.store(true);
  const std::uint64_t one = 1;
  // An eventfd write fails only when its counter would overflow: it is
  // readable then anyway.
  [[maybe_unused]] auto ignored = ::write(wake_.get(), &one, sizeof one);
}

void set_current_thread_name(const std::string& name) {
  ::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
}

std::string current_thread_name() {
  char name[16] = {};
  if (::pthread_getname_np(::pthread_self(), name, sizeof name) != 0) return {};
  return name;
}

}  // namespace tessaly::platform
