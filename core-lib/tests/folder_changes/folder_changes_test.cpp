// The folder-change subscriptions, the change wait and the watcher thread,
// on real file changes in temporary folders.
#include "core-lib/src/services/folder_changes/folder_changes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "core/src/log.h"
#include "tests/support/test_support.h"

namespace tessaly::services::folder_changes {
namespace {

using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;
using std::chrono::milliseconds;

// A hang guard for waits the test expects to end, not a timing.
constexpr milliseconds kSoon{20000};

TEST(Notification, KeepsOneNotificationForTheNextWait) {
  Notification n;
  EXPECT_FALSE(n.wait_for(milliseconds(0)));
  n.notify();
  n.notify();
  EXPECT_TRUE(n.wait_for(milliseconds(0)));
  EXPECT_FALSE(n.wait_for(milliseconds(0)));  // several count as one

  int calls = 0;
  n.notify();
  n.async_wait([&] { ++calls; });  // a pending notification ends it at once
  EXPECT_EQ(calls, 1);
  n.async_wait([&] { ++calls; });
  EXPECT_EQ(calls, 1);
  n.notify();
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(n.wait_for(milliseconds(0)));  // the waiter took it
}

TEST(Subscription, WakesOnlyTheJobWhoseSubscriptionIsNotified) {
  auto changes = FolderChanges::create("/vault");
  changes->set_watching(nullptr);
  auto a = changes->subscribe();
  auto b = changes->subscribe();
  bool a_woke = false;
  bool b_woke = false;
  changed(*a, [&] { a_woke = true; });
  changed(*b, [&] { b_woke = true; });
  b->add_paths({"/vault/x.md"});
  EXPECT_FALSE(a_woke);
  EXPECT_TRUE(b_woke);
  EXPECT_EQ(take_changed_paths(*a).paths.size(), 0u);

  changes->deliver({{"/vault/z.md", "/vault/a.md", "/vault/z.md"}, false});
  EXPECT_TRUE(a_woke);
  const auto got = take_changed_paths(*a);
  EXPECT_EQ(got.paths, (std::vector<fs::path>{"/vault/a.md", "/vault/z.md"}));
  EXPECT_FALSE(got.overflow);
  EXPECT_TRUE(take_changed_paths(*a).paths.empty());
}

TEST(Subscription, TooManyPathsBecomeAnOverflow) {
  FolderSubscription s;
  std::vector<fs::path> many;
  for (std::size_t i = 0; i <= FolderSubscription::kMaxPaths; ++i) {
    many.push_back("/v/" + std::to_string(i));
  }
  s.add_paths({many.begin(), many.end() - 1});
  EXPECT_EQ(s.take().paths.size(), FolderSubscription::kMaxPaths);
  s.add_paths(many);
  s.add_paths({"/v/later"});  // not collected while overflowed
  auto got = s.take();
  EXPECT_TRUE(got.overflow);
  EXPECT_TRUE(got.paths.empty());
  EXPECT_FALSE(s.take().overflow);
}

TEST(Subscription, NoWatcherMeansWalkEveryTime) {
  auto changes = FolderChanges::create("/vault");
  auto early = changes->subscribe();
  EXPECT_TRUE(early->take().overflow);  // nobody watched yet
  changes->set_unwatched();
  auto late = changes->subscribe();
  for (auto* s : {early.get(), late.get()}) {
    EXPECT_TRUE(s->notification().wait_for(milliseconds(0)));
    EXPECT_TRUE(s->take().overflow);
    EXPECT_TRUE(s->take().overflow);  // stays: nothing will report changes
  }
}

// Runs the watcher body on a thread the test joins.
class WatcherTest : public ::testing::Test {
 protected:
  void start(const fs::path& folder) {
    changes = FolderChanges::create(folder);
    sub = changes->subscribe();
    start_watcher_thread(changes, watch_folder_changes,
                         [&](const std::string&, std::function<void()> run) {
                           thread = std::thread(std::move(run));
                         });
  }
  // Waits for notifications until every path of `want` was taken.
  std::set<fs::path> take_until(const std::set<fs::path>& want) {
    std::set<fs::path> seen;
    while (!std::includes(seen.begin(), seen.end(), want.begin(), want.end())) {
      if (!sub->notification().wait_for(kSoon)) break;
      for (auto& p : take_changed_paths(*sub).paths) seen.insert(p);
    }
    return seen;
  }
  void TearDown() override {
    if (changes) changes->stop();
    if (thread.joinable()) thread.join();
  }
  std::shared_ptr<FolderChanges> changes;
  std::shared_ptr<FolderSubscription> sub;
  std::thread thread;
};

TEST_F(WatcherTest, HandsRealChangesToTheSubscription) {
  TempDir vault;
  fs::create_directories(vault / "Notes");
  log::Capture capture;
  start(vault.path());
  // Subscribed before the watch began: the first news is "walk".
  ASSERT_TRUE(sub->notification().wait_for(kSoon));
  EXPECT_TRUE(take_changed_paths(*sub).overflow);
  EXPECT_TRUE(changes->watching());
  EXPECT_EQ(capture.find(spdlog::level::info, "folder-changes: watching \"" + vault.path().string())
                .size(),
            1u);

  write_file(vault / "Notes/a.md", "a");
  fs::create_directories(vault / "Registry/photos");
  write_file(vault / "Registry/photos/b.md", "b");
  const std::set<fs::path> want{vault / "Notes/a.md", vault / "Registry",
                                vault / "Registry/photos/b.md"};
  const auto seen = take_until(want);
  EXPECT_TRUE(std::includes(seen.begin(), seen.end(), want.begin(), want.end()));
}

TEST_F(WatcherTest, AFolderThatCannotBeWatchedMeansWalkEveryTime) {
  TempDir dir;
  log::Capture capture;
  start(dir / "missing");
  thread.join();  // the body gives up at once
  EXPECT_EQ(capture.find(spdlog::level::err, "folder-changes: cannot watch \"").size(), 1u);
  EXPECT_EQ(capture.find(spdlog::level::err, "— every job walks the folder as before").size(), 1u);
  EXPECT_TRUE(sub->notification().wait_for(milliseconds(0)));
  EXPECT_TRUE(take_changed_paths(*sub).overflow);
  EXPECT_TRUE(take_changed_paths(*sub).overflow);
}

TEST(WatcherThread, HandsTheBodyTheFolderAndItsCanonicalForm) {
  TempDir real;
  TempDir links;
  fs::create_directory_symlink(real.path(), links / "vault");
  std::vector<WatcherStart> starts;
  std::vector<std::string> names;
  auto run_here = [&](const std::string& name, std::function<void()> run) {
    names.push_back(name);
    run();
  };
  auto record = [&](const WatcherStart& s) { starts.push_back(s); };
  start_watcher_thread(FolderChanges::create(links / "vault"), record, run_here);
  start_watcher_thread(FolderChanges::create(real.path()), record, run_here);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0].folder, links / "vault");
  EXPECT_EQ(starts[0].canonical, fs::canonical(real.path()));
  EXPECT_EQ(starts[1].folder, real.path());
  EXPECT_EQ(starts[1].canonical, std::nullopt);
  EXPECT_EQ(names, (std::vector<std::string>{"folder-changes", "folder-changes"}));
}

TEST(WatcherThread, AThreadThatCannotStartIsLoggedOnce) {
  log::Capture capture;
  auto changes = FolderChanges::create("/vault");
  auto sub = changes->subscribe();
  bool ran = false;
  start_watcher_thread(
      changes, [&](const WatcherStart&) { ran = true; },
      [](const std::string&, std::function<void()>) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      });
  EXPECT_FALSE(ran);
  const auto lines = capture.find(spdlog::level::err, "folder-changes: ");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].message,
            "folder-changes: cannot start the watcher thread: Resource temporarily unavailable");
  EXPECT_TRUE(take_changed_paths(*sub).overflow);
  EXPECT_TRUE(take_changed_paths(*sub).overflow);
}

TEST(NoteChangedPath, OneWatcherPerProcess) {
  TempDir vault;
  TempDir other;
  log::Capture capture;
  auto first = note_changed_path(vault.path());
  // The process's watcher runs on its own named thread.
  ASSERT_TRUE(first->notification().wait_for(kSoon));
  EXPECT_TRUE(take_changed_paths(*first).overflow);
  auto second = note_changed_path(vault.path() / "");
  write_file(vault / "x.md", "x");
  ASSERT_TRUE(second->notification().wait_for(kSoon));
  const auto got = take_changed_paths(*second);
  EXPECT_FALSE(got.overflow);
  EXPECT_EQ(got.paths, std::vector<fs::path>{vault / "x.md"});

  auto elsewhere = note_changed_path(other.path());
  EXPECT_EQ(capture
                .find(spdlog::level::warn, "folder-changes: watching " + vault.path().string() +
                                               ", asked about " + other.path().string() +
                                               "; that job walks the folder instead")
                .size(),
            1u);
  EXPECT_TRUE(take_changed_paths(*elsewhere).overflow);
  EXPECT_TRUE(take_changed_paths(*elsewhere).overflow);
}

}  // namespace
}  // namespace tessaly::services::folder_changes
