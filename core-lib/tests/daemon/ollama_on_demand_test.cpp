#include "core-lib/src/daemon/ollama_on_demand.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>

#include "core/src/log.h"
#include "ollama_world.h"

namespace tessaly::daemon {
namespace {

namespace fs = std::filesystem;
namespace lm = services::local_models;
using spdlog::level::info;
using spdlog::level::warn;

constexpr const char* kGone = "ollama: the server this daemon was using is gone; starting another";
constexpr const char* kStarted = "ollama: started on demand for the local engine";
constexpr const char* kCouldNot = "ollama: could not start on demand: ";

class OllamaOnDemandTest : public ::testing::Test {
 protected:
  runtime::Runtime rt;
  lm::OllamaWorld world;
  std::shared_ptr<DaemonState> state = std::make_shared<DaemonState>();

  // The setup with `program` as the executable beside the engine (none:
  // there is none).
  OllamaOnDemand setup(std::optional<fs::path> program) const {
    OllamaOnDemand s;
    s.sidecar = world.settings;
    s.locate_binary = [program] { return program; };
    return s;
  }
  std::future<void> start_ensure(OllamaOnDemand s) {
    auto strand = runtime::asio::make_strand(rt.io());
    return runtime::asio::co_spawn(strand, ensure_ollama_running(rt, state, std::move(s)),
                                   runtime::asio::use_future);
  }
  void ensure(OllamaOnDemand s) { start_ensure(std::move(s)).get(); }

  // A handle whose child has died (SIGKILL), put in the slot.
  DaemonState::OllamaHandle dead_server_in_slot() {
    const auto end_file = world.dir / "end";
    fs::remove(end_file);
    auto handle = std::make_shared<lm::OllamaSidecar>(world.settings);
    lm::launch_ollama_sidecar(*handle,
                              world.program({{"OLLAMA_STANDIN_END_FILE", end_file.string()}}));
    EXPECT_EQ(state->offer_ollama_server(handle), nullptr);
    tessaly::testing::write_file(end_file, "crash");
    EXPECT_TRUE(tessaly::testing::port_goes_down(world.port(0)));
    return handle;
  }
  bool answers(std::uint16_t port) const {
    return lm::port_answers(port, std::chrono::milliseconds(300));
  }
};

TEST_F(OllamaOnDemandTest, ALiveServerIsLeftAloneWithoutAWord) {
  auto handle = std::make_shared<lm::OllamaSidecar>(world.settings);
  lm::launch_ollama_sidecar(*handle, world.program());
  state->offer_ollama_server(handle);
  log::Capture logs;
  ensure(setup(world.program()));
  EXPECT_EQ(state->ollama_server(), handle);
  EXPECT_TRUE(handle->owns_child());
  EXPECT_TRUE(logs.lines().empty());
}

TEST_F(OllamaOnDemandTest, WithoutTheExecutableNothingHappens) {
  log::Capture logs;
  ensure(setup(std::nullopt));
  EXPECT_EQ(state->ollama_server(), nullptr);
  EXPECT_TRUE(logs.lines().empty());
}

TEST_F(OllamaOnDemandTest, AGoneServerIsReplacedOrTheSlotLeftEmpty) {
  struct Case {
    tessaly::testing::StandinEnv env;
    bool starts;
  } cases[] = {{{}, true}, {{{"OLLAMA_STANDIN_MODE", "fail"}}, false}};
  for (const auto& c : cases) {
    auto old = dead_server_in_slot();
    log::Capture logs;
    ensure(setup(world.program(c.env)));
    EXPECT_EQ(logs.find(warn, kGone).size(), 1u);
    auto now = state->ollama_server();
    if (c.starts) {
      EXPECT_EQ(logs.find(info, kStarted).size(), 1u);
      ASSERT_NE(now, nullptr);
      EXPECT_NE(now, old);
      EXPECT_TRUE(now->owns_child());
      EXPECT_TRUE(answers(world.port(0)));
    } else {
      auto failed = logs.find(warn, kCouldNot);
      ASSERT_EQ(failed.size(), 1u);
      EXPECT_NE(failed[0].message.find("Ollama sidecar could not bind :"), std::string::npos)
          << failed[0].message;
      EXPECT_TRUE(logs.find(info, kStarted).empty());
      EXPECT_EQ(now, nullptr);
    }
    now.reset();
    state->take_ollama_server().reset();
    EXPECT_TRUE(tessaly::testing::port_goes_down(world.port(0)));
  }
}

TEST_F(OllamaOnDemandTest, ADeadChildWithAnotherServerOnThePortCountsAsAlive) {
  auto old = dead_server_in_slot();
  auto other = tessaly::testing::serve_ollama_standin(world.port(1));
  log::Capture logs;
  ensure(setup(world.program()));
  EXPECT_EQ(state->ollama_server(), old);
  EXPECT_FALSE(old->owns_child());  // the dead child is forgotten
  EXPECT_TRUE(logs.lines().empty());
  EXPECT_FALSE(answers(world.port(0)));  // nothing new was started
}

TEST_F(OllamaOnDemandTest, OverlappingCallersLeaveOneServerInTheSlot) {
  log::Capture logs;
  auto first = start_ensure(setup(world.program()));
  auto second = start_ensure(setup(world.program()));
  first.get();
  second.get();
  EXPECT_EQ(logs.find(info, kStarted).size(), 2u);
  // One launch started the server, the other found and adopted it; the
  // handle kept is the one that owns the server, so it was not stopped.
  auto kept = state->ollama_server();
  ASSERT_NE(kept, nullptr);
  EXPECT_TRUE(kept->owns_child());
  EXPECT_TRUE(answers(world.port(0)));
  EXPECT_FALSE(answers(world.port(1)));
  // The slot's swap stores only over the handle the caller expects there.
  auto adopted = std::make_shared<lm::OllamaSidecar>(world.settings);
  EXPECT_EQ(state->offer_ollama_server(adopted), adopted);
  EXPECT_EQ(state->offer_ollama_server(adopted, nullptr), adopted);
  EXPECT_EQ(state->offer_ollama_server(adopted, kept), kept);
  EXPECT_EQ(state->ollama_server(), adopted);
}

TEST_F(OllamaOnDemandTest, TheLastReleaseStopsAServerStartedOnDemand) {
  ensure(setup(world.program()));
  ASSERT_NE(state->ollama_server(), nullptr);
  ASSERT_TRUE(answers(world.port(0)));
  log::Capture logs;
  state.reset();
  EXPECT_FALSE(answers(world.port(0)));
  EXPECT_EQ(logs.find(info, "Ollama sidecar stopped").size(), 1u);
}

}  // namespace
}  // namespace tessaly::daemon
