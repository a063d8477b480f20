// File-system notifications for a whole folder tree (inotify): which files
// and folders below a root were created, changed, removed or moved.
//
// inotify watches one folder at a time, so every folder of the tree gets its
// own watch: those present at the start, and each new one as it appears (its
// content found by a listing right after its watch is added, so nothing made
// in between is missed). Links to folders below the root are not followed;
// the root itself may be a link. When the kernel's queue overflowed or a
// folder could not be watched, changes may have been lost: a batch then says
// so, and the reader must look at the whole tree.
//
// One thread waits; stop() may come from any other.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/src/unique_fd.h"

namespace tessaly::platform {

struct FolderEvents {
  // Changed files and folders, under the root as it was given; a path may
  // repeat. A folder that appears brings every path inside it.
  std::vector<std::filesystem::path> paths;
  // Changes were lost (queue overflow, a folder that could not be watched).
  bool overflow = false;
  bool empty() const { return paths.empty() && !overflow; }
};

class FolderWatch {
 public:
  // Creates the notification instance. Throws std::system_error when the
  // system refuses ("cannot create a file watcher: Too many open files").
  FolderWatch();
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Starts watching `root` and every folder below it. Throws
  // std::system_error when the root itself cannot be watched (missing, not
  // a folder); a subfolder that cannot be watched is reported as an overflow
  // by the next wait instead. Call once, before the first wait.
  void watch(const std::filesystem::path& root);

  // Blocks until changes arrive, `timeout` passes (none: no limit) or stop()
  // is called; returns what arrived (empty on a timeout or a stop).
  FolderEvents wait(std::optional<std::chrono::milliseconds> timeout = std::nullopt);

  // Wakes a waiting wait(); every later wait returns at once, empty. Any thread.
  void stop();
  bool stopped() const { return stopped_.load(); }

 private:
  void add_tree(const std::filesystem::path& dir, bool report_contents, FolderEvents& out);
  void forget_tree(const std::filesystem::path& dir);
  void read_events(FolderEvents& out);

  UniqueFd inotify_;
  UniqueFd wake_;  // an eventfd that stop() makes readable
  std::atomic<bool> stopped_{false};
  bool pending_overflow_ = false;  // a subfolder could not be watched
  // Touched by the waiting thread only.
  std::unordered_map<int, std::filesystem::path> folders_;  // watch descriptor -> folder
};

// Names the calling thread (the kernel keeps 15 bytes; more are cut) and
// reads the name back. Failures are ignored: a name only helps debugging.
void set_current_thread_name(const std::string& name);
std::string current_thread_name();

}  // namespace tessaly::platform
