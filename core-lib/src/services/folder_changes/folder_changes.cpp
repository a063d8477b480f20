#include "core-lib/src/services/folder_changes/folder_changes.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>

#include "core/src/error.h"
#include "core/src/log.h"
#include "core/src/quote.h"

namespace tessaly::services::folder_changes {
namespace {

namespace fs = std::filesystem;

auto logger() {
  return log::get("tessaly::services::folder_changes");
}

// The OS's own words, without the sentence the platform layer puts first.
std::string os_message(const std::exception& e) {
  if (auto* se = dynamic_cast<const std::system_error*>(&e)) return se->code().message();
  return e.what();
}

void start_detached_thread(const std::string& name, std::function<void()> run) {
  std::thread([name, run = std::move(run)] {
    platform::set_current_thread_name(name);
    run();
  }).detach();
}

fs::path comparable(const fs::path& p) {
  fs::path n = p.lexically_normal();
  if (!n.has_filename() && n.has_relative_path()) n = n.parent_path();
  return n;
}

}  // namespace

void FolderSubscription::add_paths(const std::vector<fs::path>& paths) {
  {
    std::lock_guard lock(mu_);
    if (!overflow_) {
      for (const auto& p : paths) {
        paths_.insert(p);
        if (paths_.size() > kMaxPaths) {
          paths_.clear();
          overflow_ = true;
          break;
        }
      }
    }
  }
  notification_.notify();
}

void FolderSubscription::set_overflow() {
  {
    std::lock_guard lock(mu_);
    paths_.clear();
    overflow_ = true;
  }
  notification_.notify();
}

void FolderSubscription::mark_unwatched() {
  {
    std::lock_guard lock(mu_);
    paths_.clear();
    overflow_ = true;
    unwatched_ = true;
  }
  notification_.notify();
}

ChangedPaths FolderSubscription::take() {
  std::lock_guard lock(mu_);
  ChangedPaths out{{paths_.begin(), paths_.end()}, overflow_ || unwatched_};
  paths_.clear();
  overflow_ = false;
  return out;
}

ChangedPaths take_changed_paths(FolderSubscription& subscription) {
  return subscription.take();
}

void changed(FolderSubscription& subscription, std::function<void()> on_changed) {
  subscription.notification().async_wait(std::move(on_changed));
}

std::shared_ptr<FolderChanges> FolderChanges::create(fs::path folder) {
  return std::shared_ptr<FolderChanges>(new FolderChanges(std::move(folder)));
}

std::vector<std::shared_ptr<FolderSubscription>> FolderChanges::live_subscriptions_locked() {
  std::vector<std::shared_ptr<FolderSubscription>> live;
  std::erase_if(subs_, [&](const std::weak_ptr<FolderSubscription>& w) {
    auto s = w.lock();
    if (!s) return true;
    live.push_back(std::move(s));
    return false;
  });
  return live;
}

std::shared_ptr<FolderSubscription> FolderChanges::subscribe() {
  std::lock_guard lock(mu_);
  auto sub = std::make_shared<FolderSubscription>(state_ == State::Starting);
  live_subscriptions_locked();  // drops those whose jobs let go
  if (state_ == State::Unwatched) sub->mark_unwatched();
  subs_.push_back(sub);
  return sub;
}

void FolderChanges::deliver(const platform::FolderEvents& events) {
  std::vector<std::shared_ptr<FolderSubscription>> subs;
  {
    std::lock_guard lock(mu_);
    subs = live_subscriptions_locked();
  }
  for (const auto& s : subs) {
    if (events.overflow) {
      s->set_overflow();
    } else if (!events.paths.empty()) {
      s->add_paths(events.paths);
    }
  }
}

void FolderChanges::set_watching(platform::FolderWatch* watch) {
  std::vector<std::shared_ptr<FolderSubscription>> subs;
  {
    std::lock_guard lock(mu_);
    state_ = State::Watching;
    watch_ = watch;
    if (stop_requested_ && watch_) watch_->stop();
    subs = live_subscriptions_locked();
  }
  for (const auto& s : subs) s->set_overflow();
}

void FolderChanges::set_unwatched() {
  std::vector<std::shared_ptr<FolderSubscription>> subs;
  {
    std::lock_guard lock(mu_);
    state_ = State::Unwatched;
    watch_ = nullptr;
    subs = live_subscriptions_locked();
  }
  for (const auto& s : subs) s->mark_unwatched();
}

bool FolderChanges::watching() const {
  std::lock_guard lock(mu_);
  return state_ == State::Watching;
}

void FolderChanges::stop() {
  std::lock_guard lock(mu_);
  stop_requested_ = true;
  if (watch_) watch_->stop();
}

bool FolderChanges::stop_requested() const {
  std::lock_guard lock(mu_);
  return stop_requested_;
}

void watch_folder_changes(const WatcherStart& start) {
  const auto& changes = start.changes;
  std::optional<platform::FolderWatch> watch;
  try {
    watch.emplace();
  } catch (const std::exception& e) {
    logger()->error(
        "folder-changes: cannot create a file watcher: {} — every job walks the folder as before",
        os_message(e));
    changes->set_unwatched();
    return;
  }
  try {
    watch->watch(start.folder);
  } catch (const std::exception& e) {
    logger()->error("folder-changes: cannot watch {}: {} — every job walks the folder as before",
                    quoted_form(start.folder), os_message(e));
    changes->set_unwatched();
    return;
  }
  logger()->info("folder-changes: watching {}", quoted_form(start.folder));
  if (start.canonical) {
    logger()->debug("folder-changes: {} is {}", quoted_form(start.folder),
                    quoted_form(*start.canonical));
  }
  changes->set_watching(&*watch);
  try {
    while (true) {
      auto batch = watch->wait();
      if (watch->stopped()) break;
      changes->deliver(batch);
    }
  } catch (const std::exception& e) {
    logger()->error(
        "folder-changes: stopped watching {}: {} — every job walks the folder as before",
        quoted_form(start.folder), os_message(e));
  }
  // Past this point nobody reports changes.
  changes->set_unwatched();
}

void start_watcher_thread(const std::shared_ptr<FolderChanges>& changes) {
  start_watcher_thread(changes, watch_folder_changes, start_detached_thread);
}

void start_watcher_thread(const std::shared_ptr<FolderChanges>& changes, const WatcherBody& body,
                          const ThreadStarter& start_thread) {
  WatcherStart start{changes->folder(), std::nullopt, changes};
  std::error_code ec;
  fs::path canonical = fs::canonical(start.folder, ec);
  if (!ec && canonical != start.folder) start.canonical = std::move(canonical);
  try {
    start_thread("folder-changes", [start = std::move(start), body] { body(start); });
  } catch (const std::exception& e) {
    logger()->error("folder-changes: cannot start the watcher thread: {}", os_message(e));
    changes->set_unwatched();
  }
}

namespace {

// The process's watcher record, made by the first subscription.
std::mutex g_record_mu;
std::shared_ptr<FolderChanges> g_record;  // guarded by g_record_mu

}  // namespace

bool folder_changes_live() {
  std::shared_ptr<FolderChanges> record;
  {
    std::lock_guard lock(g_record_mu);
    record = g_record;
  }
  return record && record->watching();
}

std::shared_ptr<FolderSubscription> note_changed_path(const fs::path& folder) {
  std::lock_guard lock(g_record_mu);
  auto& record = g_record;
  if (!record) {
    record = FolderChanges::create(folder);
    start_watcher_thread(record);
  } else if (comparable(record->folder()) != comparable(folder)) {
    logger()->warn("folder-changes: watching {}, asked about {}; that job walks the folder instead",
                   record->folder().string(), folder.string());
    auto sub = std::make_shared<FolderSubscription>();
    sub->mark_unwatched();
    return sub;
  }
  return record->subscribe();
}

}  // namespace tessaly::services::folder_changes
