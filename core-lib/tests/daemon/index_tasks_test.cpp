#include "core-lib/src/daemon/index_tasks.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <future>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core-lib/src/runtime/runtime.h"
#include "core-lib/src/services/registry_index/upkeep.h"
#include "core/src/clock.h"
#include "core/src/log.h"
#include "tests/support/test_support.h"

namespace tessaly::daemon {
namespace {

namespace fs = std::filesystem;
namespace ri = services::registry_index;

template <class T>
T run(runtime::Runtime& rt, runtime::awaitable<T> aw) {
  auto strand = runtime::asio::make_strand(rt.io());
  return runtime::asio::co_spawn(strand, std::move(aw), runtime::asio::use_future).get();
}

struct Event {
  std::string name;
  nlohmann::json payload;
};

class IndexTasks : public ::testing::Test {
 protected:
  IndexTasks() : state(std::make_shared<DaemonState>()), events(state->subscribe()) {
    fs::create_directories(registry());
  }

  fs::path registry() const { return dir.path() / "vault/Registry"; }
  fs::path db_path() const { return dir.path() / "cache/registry_index.sqlite"; }
  void photo(const std::string& id) {
    tessaly::testing::write_file(registry() / ("me/photos/" + id + ".md"),
                                 "---\nstatus: done\ncaption: a boat\n---\n");
  }
  IndexStartup startup() {
    IndexStartup s;
    s.registry_folder = registry();
    s.open = [this](const fs::path& folder) { return ri::open_index_at(folder, db_path()); };
    s.console = &console;
    return s;
  }
  std::vector<std::string> console_lines() const {
    std::vector<std::string> out;
    std::istringstream in(console.str());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  std::vector<Event> received() {
    std::vector<Event> out;
    for (auto r = events.try_recv(); r.kind == runtime::Received::Kind::event;
         r = events.try_recv()) {
      out.push_back({r.event->name(), r.event->payload()});
    }
    return out;
  }
  std::vector<std::string> names(const std::vector<Event>& evs) {
    std::vector<std::string> out;
    for (const auto& e : evs) out.push_back(e.name);
    return out;
  }

  tessaly::testing::TempDir dir;
  runtime::Runtime rt;
  std::shared_ptr<DaemonState> state;
  runtime::Subscriber events;
  std::ostringstream console;
};

TEST_F(IndexTasks, AFirstStartBuildsTheIndexAndInstallsIt) {
  photo("p1");
  photo("p2");
  auto s = startup();
  std::vector<std::optional<std::string>> stages;
  auto open = s.open;
  s.open = [&, open](const fs::path& f) {
    stages.push_back(state->startup_stage());
    return open(f);
  };
  s.extras.before_step = [&](std::string_view step) {
    if (step == "begin swap") stages.push_back(state->startup_stage());
  };
  run(rt, init_registry_index(rt, state, s));

  auto index = state->registry().read().index();
  ASSERT_NE(index, nullptr);
  EXPECT_FALSE(index->needs_rebuild);
  EXPECT_FALSE(index->rebuild_in_progress);
  EXPECT_EQ(ri::count_registry_items(*index), 2);
  EXPECT_EQ(state->startup_stage(), std::nullopt);
  EXPECT_EQ(stages, (std::vector<std::optional<std::string>>{
                        "Opening the registry index…", "Building the index from your vault…"}));
  auto lines = console_lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Initializing registry index...");
  EXPECT_EQ(lines[1], "Building full index...");
  EXPECT_EQ(lines[2], "  Preparing index...");
  EXPECT_EQ(lines.back(), "Indexed 2 items");
  auto evs = received();
  ASSERT_FALSE(evs.empty());
  EXPECT_EQ(evs.front().name, "index-progress");
  EXPECT_EQ(evs.front().payload,
            (nlohmann::json{{"progress", 0}, {"message", "Preparing index..."}}));
  EXPECT_EQ(evs.back().payload["progress"], 100);
}

// The time logs beside the registry are indexed with the owner the index
// was opened for, without the caller naming it again.
TEST_F(IndexTasks, TheBuildIndexesTimeLogsForTheIndexOwner) {
  tessaly::testing::write_file(dir.path() / "vault/Notes/parsed-time-logs/work/data.json",
                               R"({"entries": [{"ts": 1, "client": "acme"}]})");
  auto s = startup();
  s.open = [this](const fs::path& folder) {
    ri::IndexOptions options;
    options.owner_identity_id = "me";
    return ri::open_index_at(folder, db_path(), options);
  };
  run(rt, init_registry_index(rt, state, s));
  auto index = state->registry().read().index();
  ASSERT_NE(index, nullptr);
  auto locked = index->lock();
  SQLite::Statement q(locked.db(),
                      "SELECT identity_id FROM registry_items WHERE time_client = 'acme'");
  ASSERT_TRUE(q.executeStep());
  EXPECT_EQ(q.getColumn(0).getString(), "me");
}

TEST_F(IndexTasks, ALaterStartCatchesUpAndTidiesWhatACrashLeft) {
  photo("p1");
  run(rt, init_registry_index(rt, state, startup()));
  {
    auto index = state->registry().read().index();
    auto locked = index->lock();
    locked.db().exec(
        "UPDATE registry_items SET status = 'processing', audio_status = 'processing'");
  }
  console.str("");
  auto second = std::make_shared<DaemonState>();
  run(rt, init_registry_index(rt, second, startup()));
  EXPECT_EQ(console_lines(), (std::vector<std::string>{
                                 "Initializing registry index...", "Running incremental update...",
                                 "  Scanning for new files...", "  Index is up to date",
                                 "Index is up to date", "Scrubbed 2 orphan processing entries"}));
  EXPECT_NE(second->registry().read().index(), nullptr);
}

// A worker that was busy when the engine stopped left "processing" in its
// note as well as in the row. The start-up rebuild reads the note again, so
// the reset must come after it, or the rebuilt row stays "processing" and no
// scanner ever takes the item up again.
TEST_F(IndexTasks, RowsLeftProcessingArePendingAfterTheStartUpRebuild) {
  tessaly::testing::write_file(registry() / "me/voice/m1.md",
                               "---\nstatus: processing\naudio_status: processing\n"
                               "media_type: audio\n---\n");
  run(rt, init_registry_index(rt, state, startup()));
  auto index = state->registry().read().index();
  auto locked = index->lock();
  SQLite::Statement q(locked.db(), "SELECT status || ',' || audio_status FROM registry_items");
  ASSERT_TRUE(q.executeStep());
  EXPECT_EQ(q.getColumn(0).getString(), "pending,pending");
  EXPECT_EQ(console_lines().back(), "Scrubbed 2 orphan processing entries");
}

// A file in the index's place that is no database at all: the start goes
// on with a fresh index built from the notes.
TEST_F(IndexTasks, AStartOverAFileThatIsNoDatabaseBuildsAFreshIndex) {
  photo("p1");
  tessaly::testing::write_file(db_path(), std::string(10000, '\x5a'));
  run(rt, init_registry_index(rt, state, startup()));
  auto index = state->registry().read().index();
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(ri::count_registry_items(*index), 1);
  EXPECT_EQ(console_lines()[1], "Building full index...");
  EXPECT_EQ(tessaly::testing::read_file(db_path().string() + ".corrupt"),
            std::string(10000, '\x5a'));
}

// Damage that the open cannot see (pages of the full-text table, which no
// schema statement reads) shows only when the start-up build meets it. The
// index is derived data: it is set aside and built anew, and the engine starts.
TEST_F(IndexTasks, AnIndexFoundDamagedDuringTheStartUpBuildIsSetAsideAndBuiltAnew) {
  photo("p1");
  photo("p2");
  {
    auto first = std::make_shared<DaemonState>();
    run(rt, init_registry_index(rt, first, startup()));
  }
  std::int64_t page = 0;
  {
    SQLite::Database db(db_path(), SQLite::OPEN_READWRITE);
    db.exec("UPDATE index_metadata SET value = '19' WHERE key = 'schema_version'");
    page = db.execAndGet("SELECT rootpage FROM sqlite_master WHERE name = 'registry_fts_data'")
               .getInt64();
  }  // the last connection closing writes its log into the file
  std::string bytes = tessaly::testing::read_file(db_path());
  const auto page_size = static_cast<std::size_t>(4096);
  ASSERT_GE(bytes.size(), static_cast<std::size_t>(page) * page_size);
  for (std::size_t i = (page - 1) * page_size; i < page * page_size; ++i) bytes[i] = '\xA5';
  tessaly::testing::write_file(db_path(), bytes);

  log::Capture logs;
  console.str("");
  run(rt, init_registry_index(rt, state, startup()));
  auto index = state->registry().read().index();
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(ri::count_registry_items(*index), 2);
  EXPECT_FALSE(index->needs_rebuild);
  EXPECT_NE(tessaly::testing::read_file(db_path().string() + ".corrupt")
                .find(std::string(page_size, '\xA5')),
            std::string::npos)
      << "the damaged file is kept aside";
  EXPECT_EQ(logs.find(spdlog::level::err, "Registry index is damaged: ").size(), 1u);
  EXPECT_EQ(console_lines().back(), "Indexed 2 items");
  auto locked = index->lock();
  EXPECT_EQ(locked.db().execAndGet("PRAGMA quick_check").getString(), "ok");
}

// The start-up build rebuilds an index that is flagged, has another stored
// version or has no rows; only a current index with rows is caught up.
TEST_F(IndexTasks, AStartRebuildsUnlessTheIndexIsCurrentAndHasRows) {
  struct Case {
    std::optional<std::string> version;
    bool rows;
    const char* decision;
  } cases[] = {
      {"20", true, "Running incremental update..."},  {"20", false, "Building full index..."},
      {"19", true, "Building full index..."},         {"020", true, "Building full index..."},
      {std::nullopt, true, "Building full index..."},
  };
  photo("p1");
  for (const auto& c : cases) {
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(db_path().string() + suffix);
    {
      auto index = ri::open_index_at(registry(), db_path());
      auto locked = index->lock();
      locked.db().exec("DELETE FROM index_metadata");
      if (c.version) {
        SQLite::Statement put(
            locked.db(), "INSERT INTO index_metadata (key, value) VALUES ('schema_version', ?1)");
        put.bind(1, *c.version);
        put.exec();
      }
      if (c.rows) {
        locked.db().exec(
            "INSERT INTO registry_items (file_path, item_type) VALUES ('/gone.md', 'photo')");
      }
    }
    console.str("");
    auto fresh = std::make_shared<DaemonState>();
    run(rt, init_registry_index(rt, fresh, startup()));
    const auto lines = console_lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], c.decision) << c.version.value_or("(none)") << (c.rows ? " rows" : "");
    if (std::string(c.decision) == "Running incremental update...") {
      EXPECT_EQ(lines.back(), "Updated 1 items") << "the photo note was not indexed yet";
    }
  }
}

TEST_F(IndexTasks, AStartPrunesQuestionRowsWhoseCardIsGone) {
  photo("p1");  // so the second start catches up instead of rebuilding
  run(rt, init_registry_index(rt, state, startup()));
  const fs::path questions = registry() / "me/questions";
  fs::create_directories(questions);
  {
    auto index = state->registry().read().index();
    auto locked = index->lock();
    SQLite::Statement put(locked.db(),
                          "INSERT INTO entities (file_path, entity_type, name, slug, identity_id) "
                          "VALUES (?1, 'question', 'Q', 'q', 'me')");
    put.bind(1, (questions / "gone.md").string());
    put.exec();
  }
  console.str("");
  auto second = std::make_shared<DaemonState>();
  run(rt, init_registry_index(rt, second, startup()));
  EXPECT_EQ(console_lines().back(), "Pruned 1 orphaned question entries");
}

TEST_F(IndexTasks, AFailedOpenOrRebuildLeavesTheSlotEmptyAndTheStageCleared) {
  auto s = startup();
  s.open = [](const fs::path&) -> std::shared_ptr<RegistryIndex> {
    throw std::runtime_error("cannot open");
  };
  EXPECT_THROW(run(rt, init_registry_index(rt, state, s)), std::runtime_error);
  EXPECT_EQ(console_lines(), std::vector<std::string>{"Initializing registry index..."});
  EXPECT_EQ(state->startup_stage(), std::nullopt);

  console.str("");
  std::shared_ptr<RegistryIndex> opened;
  s = startup();
  auto open = s.open;
  s.open = [&, open](const fs::path& f) { return opened = open(f); };
  s.extras.before_step = [](std::string_view step) {
    if (step == "commit swap") throw std::runtime_error("disk full");
  };
  EXPECT_THROW(run(rt, init_registry_index(rt, state, s)), std::runtime_error);
  EXPECT_EQ(console_lines().back(), "error: registry index reconciliation failed: disk full");
  EXPECT_EQ(state->registry().read().index(), nullptr);
  EXPECT_EQ(state->startup_stage(), std::nullopt);
  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(opened->needs_rebuild) << "a failed rebuild keeps the flag";
  EXPECT_FALSE(opened->rebuild_in_progress);
}

TEST_F(IndexTasks, ASecondFullRebuildDoesNotRunAndAnUpdateSkipsDuringOne) {
  photo("p1");
  run(rt, init_registry_index(rt, state, startup()));
  auto index = state->registry().read().index();
  photo("p2");
  index->rebuild_in_progress = true;
  log::Capture logs;
  EXPECT_EQ(run(rt, run_full_rebuild(rt, index, [](std::uint32_t, std::string_view) {})), 1u);
  EXPECT_EQ(logs.find(spdlog::level::warn, "Registry index build already in progress").size(), 1u);
  EXPECT_EQ(run(rt, run_incremental_update(rt, index, {})), 0u);
  EXPECT_EQ(ri::count_registry_items(*index), 1);
  index->rebuild_in_progress = false;
  EXPECT_EQ(run(rt, run_incremental_update(rt, index, {})), 1u);
}

TEST_F(IndexTasks, ARebuildRequestReportsItsCourseAsEvents) {
  // Before the index is installed.
  run(rt, rebuild_index_task(rt, state));
  auto evs = received();
  ASSERT_EQ(names(evs), (std::vector<std::string>{"index-rebuild-started", "index-rebuild-error"}));
  EXPECT_EQ(evs[0].payload, nlohmann::json::object());
  EXPECT_EQ(evs[1].payload, (nlohmann::json{{"error", "Index not initialized"}}));

  run(rt, init_registry_index(rt, state, startup()));
  received();
  photo("p1");
  run(rt, rebuild_index_task(rt, state));
  evs = received();
  ASSERT_GE(evs.size(), 4u);
  EXPECT_EQ(evs[0].name, "index-rebuild-started");
  EXPECT_EQ(evs[1].payload,
            (nlohmann::json{{"progress_percent", 0}, {"message", "Waiting for index lock…"}}));
  EXPECT_EQ(evs[2].payload,
            (nlohmann::json{{"progress_percent", 0}, {"message", "Preparing index..."}}));
  EXPECT_EQ(evs.back().name, "index-rebuild-complete");
  EXPECT_EQ(evs.back().payload, (nlohmann::json{{"total_items", 1}}));
}

TEST_F(IndexTasks, AFailedRebuildRequestReportsTheErrorAndALaterOneSucceeds) {
  photo("p1");
  run(rt, init_registry_index(rt, state, startup()));
  received();
  RebuildExtras failing;
  failing.before_step = [](std::string_view step) {
    if (step == "fill full text")
      throw tessaly::Error("Failed to refill", std::runtime_error("disk I/O error"));
  };
  run(rt, rebuild_index_task(rt, state, failing));
  auto evs = received();
  ASSERT_FALSE(evs.empty());
  EXPECT_EQ(evs.back().name, "index-rebuild-error");
  EXPECT_EQ(evs.back().payload, (nlohmann::json{{"error", "Failed to refill"}}));
  EXPECT_EQ(ri::count_registry_items(*state->registry().read().index()), 1);

  run(rt, rebuild_index_task(rt, state));
  EXPECT_EQ(received().back().payload, (nlohmann::json{{"total_items", 1}}));
}

TEST_F(IndexTasks, ARequestWhileARebuildRunsCompletesAtOnceWithTheCurrentCount) {
  photo("p1");
  run(rt, init_registry_index(rt, state, startup()));
  received();
  state->registry().read().index()->rebuild_in_progress = true;
  run(rt, rebuild_index_task(rt, state));
  EXPECT_EQ(names(received()),
            (std::vector<std::string>{"index-rebuild-started", "index-rebuild-progress",
                                      "index-rebuild-complete"}));
  state->registry().read().index()->rebuild_in_progress = false;
}

TEST_F(IndexTasks, AnUpdateThatChangesNothingIsLoggedAtMostOnceInTenMinutes) {
  run(rt, init_registry_index(rt, state, startup()));
  auto index = state->registry().read().index();
  ManualClock clock;
  ScopedClock use(clock);
  // Past any moment an earlier case of this program logged at, by any clock.
  clock.advance(std::chrono::hours(24 * 365 * 20));
  log::Capture logs;
  auto completions = [&] {
    return logs.find(spdlog::level::info, "Incremental update complete: 0 files").size();
  };
  EXPECT_EQ(run(rt, run_incremental_update(rt, index, {})), 0u);
  EXPECT_EQ(completions(), 1u);
  clock.advance(std::chrono::minutes(5));
  run(rt, run_incremental_update(rt, index, {}));
  EXPECT_EQ(completions(), 1u);
  clock.advance(std::chrono::minutes(5));
  run(rt, run_incremental_update(rt, index, {}));
  EXPECT_EQ(completions(), 2u);
}

}  // namespace
}  // namespace tessaly::daemon
