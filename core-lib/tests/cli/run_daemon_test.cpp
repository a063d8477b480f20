#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "core-lib/src/cli/daemon_command.h"
#include "core-lib/src/cli/shutdown.h"
#include "core-lib/src/daemon/port_file.h"
#include "core-lib/src/http/http_server.h"
#include "core-lib/src/services/registry_index/upkeep.h"
#include "core/src/edition.h"
#include "core/src/error.h"

namespace tessaly::cli {
namespace {

using testing::CliFixture;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;
namespace ri = services::registry_index;

TEST(ChoosePort, TheDefaultPortOnlyWithoutAConfigurationFolder) {
  Environment env;
  const std::uint16_t def = edition::current().default_port;
  EXPECT_EQ(choose_port(0, env), std::make_pair(def, true));
  EXPECT_EQ(choose_port(5000, env), std::make_pair(std::uint16_t{5000}, false));
  env.config_dir_set = true;  // even when empty
  EXPECT_EQ(choose_port(0, env), std::make_pair(std::uint16_t{0}, false));
  EXPECT_EQ(choose_port(5000, env), std::make_pair(std::uint16_t{5000}, false));
}

class RunDaemon : public CliFixture, public ::testing::Test {
 protected:
  RunDaemon() {
    services.set_working_folder = [this](const fs::path& f) {
      moved_to = f;
      if (refuse_folder) throw std::runtime_error("no such folder");
    };
    services.shutdown_steps = [](ShutdownSteps& steps) {
      steps.exit = [](int code) { ADD_FAILURE() << "the engine would end with " << code; };
    };
    services.stop_earlier_daemons = [this](const fs::path& f) {
      stopped_for = f;
      return 0u;
    };
  }
  runtime::awaitable<void> command(DaemonOptions o) {
    return run_daemon(rt, home.env, o, out, services);
  }
  fs::path port_file() { return daemon::daemon_port_path(home.env, ctx.store->load()); }
  std::optional<fs::path> moved_to, stopped_for;
  bool refuse_folder = false;
};

TEST_F(RunDaemon, OneShotBeforeOnboardingSkipsTheIndexAndStartsNoServer) {
  write_config(R"("completed_migrations": ["fresh_install_bootstrap"])");
  DaemonOptions o;
  o.once = true;
  run(command(o));
  EXPECT_EQ(lines(),
            (Lines{"Tallowin Daemon", "Pre-onboarding: tessaly_path= identity=None",
                   "Mode: HTTP-only (registry + workers skipped until onboarding finishes)", "",
                   "Skipping registry index (pre-onboarding)", "", "Done."}));
  EXPECT_FALSE(fs::exists(port_file()));
  EXPECT_TRUE(stopped_for);  // one-shot runs stop an engine of the vault too
}

TEST_F(RunDaemon, OneShotBuildsTheIndexAndGeneratesEntities) {
  onboarded_config();
  photo("p1");
  photo("p2");
  DaemonOptions o;
  o.once = true;
  run(command(o));
  auto l = lines();
  ASSERT_GE(l.size(), 8u);
  EXPECT_EQ(Lines(l.begin(), l.begin() + 5),
            (Lines{"Tallowin Daemon", "Registry: " + registry().string(), "Identity: me",
                   "Mode: one-shot", ""}));
  EXPECT_EQ(l[5], "Initializing registry index...");
  EXPECT_EQ(Lines(l.end() - 4, l.end()),
            (Lines{"Generating entities...", "Entities: 0 people, 0 places, 0 groups, 0 events", "",
                   "Done."}));
  auto config = ctx.store->load();
  auto index = ri::open_registry_index(registry(), home.env, config);
  EXPECT_EQ(ri::count_registry_items(*index), 2);
  EXPECT_EQ(stopped_for, moved_to);
}

TEST_F(RunDaemon, AWorkingFolderThatCannotBeSetStopsNoEarlierEngine) {
  onboarded_config();
  refuse_folder = true;
  DaemonOptions o;
  o.once = true;
  run(command(o));
  EXPECT_TRUE(moved_to);
  EXPECT_FALSE(stopped_for);
  EXPECT_EQ(lines().back(), "Done.");
}

TEST_F(RunDaemon, ABrokenConfigurationFailsWithTheWholeChainAndIsLeftAsItWas) {
  tessaly::testing::write_file(config_file(), "{\"tessaly_path\": ");
  try {
    run(command({}));
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_TRUE(e.chain().starts_with("Failed to load config: Failed to parse config file"))
        << e.chain();
  }
  EXPECT_EQ(tessaly::testing::read_file(config_file()), "{\"tessaly_path\": ");
  EXPECT_TRUE(out.str().empty());
}

TEST_F(RunDaemon, ServesWatchesAndAtShutdownRemovesItsPortFile) {
  onboarded_config();
  photo("p1");
  std::shared_ptr<daemon::DaemonState> state;
  services.api_handler = [&](std::shared_ptr<daemon::DaemonState> s, std::string token) {
    state = s;
    return token_guarded_api(token);
  };
  auto running = start(command({}));
  ASSERT_TRUE(advance_until(std::chrono::seconds(1), [&] {
    return out.str().find("Watching for changes") != std::string::npos || ready(running);
  }));
  ASSERT_FALSE(ready(running)) << out.str();
  auto port = daemon::read_daemon_port(port_file());
  ASSERT_TRUE(port);
  EXPECT_NE(*port, 0);
  auto l = lines();
  EXPECT_EQ(
      Lines(l.begin(), l.begin() + 6),
      (Lines{"Tallowin Daemon", "Registry: " + registry().string(), "Identity: me",
             "Mode: continuous", "",
             "HTTP API + photo server listening on http://127.0.0.1:" + std::to_string(*port)}));
  EXPECT_EQ(Lines(l.end() - 4, l.end()),
            (Lines{"Generating entities...", "Entities: 0 people, 0 places, 0 groups, 0 events", "",
                   "Watching for changes (Ctrl+C to stop)..."}));
  ASSERT_TRUE(state);
  EXPECT_NE(state->registry().read().index(), nullptr);
  state->shutting_down = true;
  ASSERT_TRUE(advance_until(std::chrono::seconds(60), [&] { return ready(running); }));
  running.get();
  EXPECT_FALSE(fs::exists(port_file()));
}

TEST_F(RunDaemon, ABusyExplicitPortFailsTheStart) {
  onboarded_config();
  http::HttpServer taken(rt, {}, [](const http::Request&) { return http::Reply{}; });
  DaemonOptions o;
  o.port = taken.start();
  try {
    run(command(o));
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_TRUE(e.chain().starts_with("Failed to start daemon HTTP server: Failed to listen on"))
        << e.chain();
  }
  EXPECT_FALSE(fs::exists(port_file()));
}

TEST(TokenGuardedApi, RefusesWithoutTheTokenAndHasNoRoutesYet) {
  const auto handler = token_guarded_api("s3cret");
  http::Request req;
  req.method = "GET";
  req.path = "/status";
  EXPECT_EQ(handler(req).status, 401);
  req.headers = {{"Authorization", "Bearer wrong"}};
  EXPECT_EQ(handler(req).status, 401);
  req.headers = {{"Authorization", "Bearer s3cret"}};
  const auto reply = handler(req);
  EXPECT_EQ(reply.status, 404);
  EXPECT_NE(reply.body.find("\"ok\":false"), std::string::npos);
}

}  // namespace
}  // namespace tessaly::cli
