#include "core-lib/src/services/local_models/ollama_sidecar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/src/error.h"
#include "core/src/log.h"
#include "ollama_world.h"
#include "platform/src/process.h"

namespace tessaly::services::local_models {
namespace {

namespace fs = std::filesystem;
using spdlog::level::err;
using spdlog::level::info;
using spdlog::level::warn;

class Sidecar : public ::testing::Test {
 protected:
  OllamaWorld world;
  std::shared_ptr<OllamaSidecar> sidecar = std::make_shared<OllamaSidecar>(world.settings);

  // The launch's error text; empty when it succeeded.
  std::string launch(const fs::path& program) {
    try {
      launch_ollama_sidecar(*sidecar, program);
      return "";
    } catch (const Error& e) {
      return e.chain();
    }
  }
  std::optional<std::uint16_t> published() const {
    return read_ollama_port_file(world.settings.address.port_file);
  }
};

TEST_F(Sidecar, StartsAServerOnTheFirstFreePortPublishesItAndStopsIt) {
  log::Capture logs;
  ASSERT_EQ(launch(world.program()), "") << world.log();
  EXPECT_TRUE(sidecar->owns_child());
  // The stand-in refuses to listen unless OLLAMA_HOST and the other
  // settings are exactly the engine's.
  EXPECT_TRUE(port_answers(world.port(0), std::chrono::milliseconds(300)));
  EXPECT_EQ(published(), world.port(0));
  EXPECT_EQ(
      logs.find(info, fmt::format("Ollama sidecar started on port {} (pid=", world.port(0))).size(),
      1u);
  EXPECT_NE(world.log().find(fmt::format("Listening on 127.0.0.1:{}", world.port(0))),
            std::string::npos);
  EXPECT_TRUE(ollama_server_alive(*sidecar));

  // A second launch on the same handle leaves the child alone.
  ASSERT_EQ(launch(world.program()), "");
  EXPECT_EQ(logs.find(warn, "Ollama sidecar already running").size(), 1u);

  stop_ollama_sidecar(*sidecar);
  EXPECT_FALSE(sidecar->owns_child());
  EXPECT_FALSE(port_answers(world.port(0), std::chrono::milliseconds(300)));
  EXPECT_EQ(logs.find(info, "Ollama sidecar stopped").size(), 1u);
  stop_ollama_sidecar(*sidecar);  // an empty handle: nothing, silently
  EXPECT_EQ(logs.find(info, "Stopping Ollama sidecar").size(), 1u);
}

TEST_F(Sidecar, APortInUseIsSkipped) {
  // Something that is not an Ollama server holds the first port.
  auto web = world.not_ollama(world.port(0));
  log::Capture logs;
  ASSERT_EQ(launch(world.program()), "") << world.log();
  EXPECT_EQ(
      logs.find(info, fmt::format("ollama: :{} already in use, trying next", world.port(0))).size(),
      1u);
  EXPECT_EQ(published(), world.port(1));
  EXPECT_TRUE(sidecar->owns_child());
}

TEST_F(Sidecar, ARunningServerIsAdoptedNotStartedTwice) {
  auto other = testing::serve_ollama_standin(world.port(1));
  log::Capture logs;
  ASSERT_EQ(launch(world.program()), "");
  EXPECT_FALSE(sidecar->owns_child());
  EXPECT_EQ(logs.find(info, fmt::format("Ollama already reachable on :{} — adopting it, not "
                                        "spawning",
                                        world.port(1)))
                .size(),
            1u);
  EXPECT_EQ(published(), world.port(1));
  EXPECT_FALSE(port_answers(world.port(0), std::chrono::milliseconds(300)));
  // Dropping the handle never stops a server it did not start.
  sidecar.reset();
  EXPECT_TRUE(port_answers(world.port(1), std::chrono::milliseconds(300)));
}

TEST_F(Sidecar, ChildrenThatNeverAnswerAreKilledAndEachPortTried) {
  struct Case {
    testing::StandinEnv env;
    int ready_checks;
    std::string why;
  } cases[] = {
      {{{"OLLAMA_STANDIN_MODE", "fail"}}, 200, "but it ended before answering"},
      {{{"OLLAMA_STANDIN_MODE", "exit"}}, 200, "but it ended before answering"},
      // A stalled child is given up after a short wait here.
      {{{"OLLAMA_STANDIN_MODE", "stall"}}, 8, "but nothing answered within 0.2s"},
  };
  for (const auto& c : cases) {
    world.settings.ready_checks = c.ready_checks;
    sidecar = std::make_shared<OllamaSidecar>(world.settings);
    log::Capture logs;
    const std::string error = launch(world.program(c.env));
    EXPECT_EQ(
        error.rfind(fmt::format("Ollama sidecar could not bind :{} or any of {}..{} — "
                                "spawned on :{} (pid ",
                                world.port(0), world.port(1), world.port(1) + 1, world.port(1)),
                    0),
        0u)
        << error;
    EXPECT_NE(error.find(c.why + ". See " + world.settings.log_file.string()), std::string::npos)
        << error;
    EXPECT_EQ(logs.find(warn, "ollama: spawned on :").size(), 2u) << c.why;
    EXPECT_FALSE(sidecar->owns_child());
    EXPECT_EQ(published(), std::nullopt);
    EXPECT_FALSE(port_answers(world.port(0), std::chrono::milliseconds(300)));
  }
}

TEST_F(Sidecar, AProgramThatCannotStartEndsTheLaunchAtOnce) {
  log::Capture logs;
  const std::string error = launch(world.dir / "no-such-ollama");
  EXPECT_EQ(error.rfind("Failed to start Ollama: cannot run ", 0), 0u) << error;
  EXPECT_TRUE(logs.find(warn, "ollama: spawned").empty());
}

TEST_F(Sidecar, EveryCandidateInUseIsNamedInTheError) {
  std::vector<platform::RunningChild> others;
  for (auto port : {world.port(0), world.port(1)}) {
    others.push_back(world.not_ollama(port));
  }
  EXPECT_EQ(launch(world.program()),
            fmt::format("Ollama sidecar could not bind :{} or any of {}..{} — every candidate was "
                        "already in use (another macOS account's sidecar?). See {}",
                        world.port(0), world.port(1), world.port(1) + 1,
                        world.settings.log_file.string()));
}

TEST_F(Sidecar, ALogThatCannotBeOpenedStopsTheLaunch) {
  world.settings.log_file = world.dir / "logs";
  fs::create_directories(world.settings.log_file);  // a folder, not a file
  sidecar = std::make_shared<OllamaSidecar>(world.settings);
  EXPECT_EQ(launch(world.program()).rfind("Failed to open ollama log ", 0), 0u);
  EXPECT_FALSE(port_answers(world.port(0), std::chrono::milliseconds(300)));
}

TEST_F(Sidecar, TheLastReferenceStopsTheChild) {
  ASSERT_EQ(launch(world.program()), "");
  auto another = sidecar;
  sidecar.reset();
  EXPECT_TRUE(port_answers(world.port(0), std::chrono::milliseconds(300)));
  log::Capture logs;
  another.reset();
  EXPECT_FALSE(port_answers(world.port(0), std::chrono::milliseconds(300)));
  EXPECT_EQ(logs.find(info, "Ollama sidecar stopped").size(), 1u);
  EXPECT_TRUE(logs.find(err, "Error stopping Ollama on drop: ").empty());
}

TEST_F(Sidecar, AChildThatEndedIsForgottenAndOnlyAnotherServerCountsAsAlive) {
  const auto end_file = world.dir / "end";
  ASSERT_EQ(launch(world.program({{"OLLAMA_STANDIN_END_FILE", end_file.string()}})), "");
  testing::write_file(end_file, "crash");
  ASSERT_TRUE(testing::port_goes_down(world.port(0)));
  // Until the system reports the end, the child still counts as running.
  bool alive = true;
  for (int i = 0; i < 1000 && sidecar->owns_child(); ++i) alive = ollama_server_alive(*sidecar);
  EXPECT_FALSE(alive);
  EXPECT_FALSE(sidecar->owns_child());

  // Without a child, only a server on the port decides.
  auto other = testing::serve_ollama_standin(world.port(1));
  EXPECT_TRUE(ollama_server_alive(*sidecar));
}

TEST_F(Sidecar, LaunchesAtOnceStartOneServerAndTheOthersAdoptIt) {
  // Without one launch after the other, both found the port free and
  // started a child there; the child that lost the port ended, but its
  // launch saw the winner answer and reported success.
  const auto program = world.program();
  std::vector<std::shared_ptr<OllamaSidecar>> handles;
  for (int i = 0; i < 3; ++i) handles.push_back(std::make_shared<OllamaSidecar>(world.settings));
  std::vector<std::thread> launches;
  std::vector<std::string> errors(handles.size());
  for (std::size_t i = 0; i < handles.size(); ++i) {
    launches.emplace_back([&, i] {
      try {
        launch_ollama_sidecar(*handles[i], program);
      } catch (const Error& e) {
        errors[i] = e.chain();
      }
    });
  }
  for (auto& t : launches) t.join();
  int owners = 0;
  for (std::size_t i = 0; i < handles.size(); ++i) {
    EXPECT_EQ(errors[i], "");
    owners += handles[i]->owns_child() ? 1 : 0;
  }
  EXPECT_EQ(owners, 1);
  EXPECT_EQ(published(), world.port(0));
  for (auto& h : handles) {
    if (h->owns_child()) EXPECT_TRUE(ollama_server_alive(*h));
  }
  EXPECT_FALSE(port_answers(world.port(1), std::chrono::milliseconds(300)));
}

TEST(LocateOllamaBinary, LooksBesideTheEngineThenInItsResources) {
  testing::TempDir dir;
  const auto engine = dir / "app/bin/tallowind";
  EXPECT_EQ(locate_ollama_binary(engine), std::nullopt);
  testing::write_file(dir / "app/Resources/ollama/ollama", "");
  EXPECT_EQ(locate_ollama_binary(engine), dir / "app/Resources/ollama/ollama");
  testing::write_file(dir / "app/bin/ollama/ollama", "");
  EXPECT_EQ(locate_ollama_binary(engine), dir / "app/bin/ollama/ollama");
  EXPECT_EQ(locate_ollama_binary("tallowind"), std::nullopt);  // no folder
  // Beside this test program there is none.
  EXPECT_EQ(locate_ollama_binary(), std::nullopt);
}

}  // namespace
}  // namespace tessaly::services::local_models
