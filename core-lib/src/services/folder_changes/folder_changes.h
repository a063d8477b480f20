// Which files of the vault changed, for the background jobs that would
// otherwise walk the whole folder each time they look (vault sync among
// them). The process keeps one file-system watcher, on one folder, on its
// own "folder-changes" thread; each job holds a subscription that collects
// the changed paths until the job takes them, and a notification it can
// wait on.
//
// When a subscription says it overflowed, changes may have been missed and
// the job walks the whole folder. That is also its answer while the watcher
// is not yet watching, and every time when the watcher could not start or
// watches another folder: a job is never told "nothing changed" when nobody
// was looking.
//
// Every member may be called from any thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "core-lib/src/services/folder_changes/notification.h"
#include "platform/src/folder_watch.h"

namespace tessaly::services::folder_changes {

// What a job takes: the changed paths, sorted, and whether it must walk the
// whole folder instead.
struct ChangedPaths {
  std::vector<std::filesystem::path> paths;
  bool overflow = false;
};

class FolderSubscription {
 public:
  // Beyond this many paths waiting, the set is dropped for an overflow.
  static constexpr std::size_t kMaxPaths = 20000;

  // `walk_first`: born overflowed, without a notification (nobody watched
  // before it existed; the watcher notifies when it starts).
  explicit FolderSubscription(bool walk_first = false) : overflow_(walk_first) {}

  // Adds the paths unless overflowed, then notifies.
  void add_paths(const std::vector<std::filesystem::path>& paths);
  // Marks the subscription overflowed, then notifies.
  void set_overflow();
  // From now on every take reports an overflow: nothing watches for it.
  void mark_unwatched();
  // Empties the set and clears the flag (not an unwatched one).
  ChangedPaths take();

  Notification& notification() { return notification_; }

 private:
  std::mutex mu_;
  std::set<std::filesystem::path> paths_;  // guarded by mu_
  bool overflow_;                          // guarded by mu_
  bool unwatched_ = false;                 // guarded by mu_
  Notification notification_;
};

// The changed paths collected since the last call, sorted, with the overflow
// flag; both are emptied.
ChangedPaths take_changed_paths(FolderSubscription& subscription);

// Calls `on_changed` once, when the subscription is next notified (at once
// when a notification is pending). Jobs on the runtime turn it into one
// branch of their own wait.
void changed(FolderSubscription& subscription, std::function<void()> on_changed);

// The process's watcher record: the watched folder and the subscriptions.
// Held by shared pointer: the starter, the watcher thread and callers share it.
class FolderChanges {
 public:
  static std::shared_ptr<FolderChanges> create(std::filesystem::path folder);

  const std::filesystem::path& folder() const { return folder_; }

  // A new subscription (overflowed until the watcher watches; unwatched
  // when it failed). The record keeps it only while the job holds it.
  std::shared_ptr<FolderSubscription> subscribe();

  // For the watcher: hands one batch to every subscription.
  void deliver(const platform::FolderEvents& events);
  // For the watcher: it watches now; subscriptions made before are told to
  // walk (they may have missed changes) and are notified.
  void set_watching(platform::FolderWatch* watch);
  // For the watcher: it has ended or never began; every subscription, now
  // and later, walks the folder.
  void set_unwatched();
  bool watching() const;

  // Ends the watcher body. The engine's watcher lives as long as the
  // process; this is for tests.
  void stop();
  bool stop_requested() const;

 private:
  explicit FolderChanges(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::vector<std::shared_ptr<FolderSubscription>> live_subscriptions_locked();

  const std::filesystem::path folder_;
  enum class State { Starting, Watching, Unwatched };
  mutable std::mutex mu_;
  State state_ = State::Starting;                        // guarded by mu_
  std::vector<std::weak_ptr<FolderSubscription>> subs_;  // guarded by mu_
  platform::FolderWatch* watch_ = nullptr;               // guarded by mu_
  bool stop_requested_ = false;                          // guarded by mu_
};

// What the watcher thread starts from.
struct WatcherStart {
  std::filesystem::path folder;
  // The folder's canonical form, when it differs (the folder is reached
  // through a link). inotify reports paths under the folder as watched, so
  // the body needs it only to say where it really watches.
  std::optional<std::filesystem::path> canonical;
  std::shared_ptr<FolderChanges> changes;
};

// The watcher thread's body: watches the folder and delivers every batch
// until stop(). Logs "folder-changes: watching {}"; when the watcher cannot
// be created or the folder watched, logs why ("... — every job walks the
// folder as before"), marks the record unwatched and returns.
void watch_folder_changes(const WatcherStart& start);

using WatcherBody = std::function<void(const WatcherStart&)>;
// Starts `run` on a new thread named `name`; throws std::system_error when
// no thread can be made.
using ThreadStarter = std::function<void(const std::string& name, std::function<void()> run)>;

// Starts the detached "folder-changes" thread that runs `body` (the watcher
// body by default) for the record. When no thread can be started, logs
// "folder-changes: cannot start the watcher thread: {}" once, marks the
// record unwatched and returns normally.
void start_watcher_thread(const std::shared_ptr<FolderChanges>& changes);
void start_watcher_thread(const std::shared_ptr<FolderChanges>& changes, const WatcherBody& body,
                          const ThreadStarter& start_thread);

// Subscribes a job to changes of `folder`. The first call makes the
// process's watcher record and starts its thread. A later call about
// another folder logs "folder-changes: watching {}, asked about {}; that job
// walks the folder instead" and gets an unwatched subscription.
std::shared_ptr<FolderSubscription> note_changed_path(const std::filesystem::path& folder);

// Whether the process's watcher (made by the first note_changed_path)
// watches its folder now.
bool folder_changes_live();

}  // namespace tessaly::services::folder_changes
