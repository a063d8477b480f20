#include "core-lib/src/services/local_models/ollama_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/src/log.h"
#include "ollama_world.h"
#include "platform/src/child_process.h"

namespace tessaly::services::local_models {
namespace {

using spdlog::level::info;
using spdlog::level::warn;

TEST(OllamaPortFile, ReadsTheNumberAndNothingElse) {
  testing::TempDir dir;
  const auto file = dir / "ollama.port";
  struct Case {
    std::string content;
    std::optional<std::uint16_t> port;
  } cases[] = {
      {"21460\n", 21460}, {" 21434 ", 21434}, {"+21434", 21434}, {"0", 0},       {"65535", 65535},
      {"-1", {}},         {"70000", {}},      {"65536", {}},     {"word", {}},   {"", {}},
      {"+", {}},          {"++1", {}},        {"21 434", {}},    {"21434x", {}},
  };
  for (const auto& c : cases) {
    testing::write_file(file, c.content);
    EXPECT_EQ(read_ollama_port_file(file), c.port) << "'" << c.content << "'";
  }
  EXPECT_EQ(read_ollama_port_file(dir / "missing"), std::nullopt);

  write_ollama_port_file(dir / "new/folder/ollama.port", 21460);
  EXPECT_EQ(testing::read_file(dir / "new/folder/ollama.port"), "21460");
}

TEST(OllamaPortFile, TheEnginesAddressUsesItsOwnPorts) {
  auto address = default_ollama_address("/cache");
  EXPECT_EQ(address.port_file, "/cache/ollama.port");
  ASSERT_EQ(address.sidecar_ports.size(), 16u);
  EXPECT_EQ(address.sidecar_ports.front(), 21434);
  EXPECT_EQ(address.sidecar_ports[1], 21460);
  EXPECT_EQ(address.sidecar_ports.back(), 21474);
  EXPECT_EQ(address.user_port, 11434);
}

class OllamaPort : public ::testing::Test {
 protected:
  OllamaWorld world;
  const OllamaAddress& address() const { return world.settings.address; }
  void name_in_file(std::uint16_t port) { write_ollama_port_file(address().port_file, port); }
};

TEST_F(OllamaPort, ThePortFilesServerIsTheAnswerWithoutAWord) {
  const auto record = world.dir / "requests";
  auto server =
      testing::serve_ollama_standin(world.port(1), {{"OLLAMA_STANDIN_RECORD", record.string()}});
  name_in_file(world.port(1));
  log::Capture logs;
  EXPECT_EQ(ollama_port(address()), world.port(1));
  EXPECT_TRUE(logs.lines().empty());
  // Bare connections (the port probes), then the version request.
  const std::string requests = testing::read_file(record);
  EXPECT_NE(requests.find("(no request)\nGET /api/version HTTP/1.0\n"), std::string::npos)
      << requests;
}

TEST_F(OllamaPort, APortWeMayNotUseIsIgnoredWithAWarningThenThePortsAreScanned) {
  auto server = testing::serve_ollama_standin(world.port(1));
  const std::uint16_t foreign = platform::free_loopback_port();
  name_in_file(foreign);
  log::Capture logs;
  EXPECT_EQ(ollama_port(address()), world.port(1));
  EXPECT_EQ(logs.find(warn, fmt::format("ollama.port names :{}, which is not a port we may use "
                                        "(reserved elsewhere, or written by an older build) — "
                                        "ignoring it",
                                        foreign))
                .size(),
            1u);
}

TEST_F(OllamaPort, ThePersonsOwnServerIsAdoptedWhenNoSidecarAnswers) {
  auto server = testing::serve_ollama_standin(world.user_port());
  name_in_file(world.port(0));  // gone
  log::Capture logs;
  EXPECT_EQ(ollama_port(address()), world.user_port());
  EXPECT_EQ(logs.find(info, fmt::format("ollama: adopting the user's own server on :{}",
                                        world.user_port()))
                .size(),
            1u);
}

TEST_F(OllamaPort, NothingWhenNoOllamaServerAnswers) {
  EXPECT_EQ(ollama_port(address()), std::nullopt);
  // A listener that is not an Ollama server (no version reply) is not one.
  auto web = world.not_ollama(world.port(0));
  name_in_file(world.port(0));
  EXPECT_TRUE(port_answers(world.port(0), address().probe_limit));
  EXPECT_FALSE(ollama_listening(address(), world.port(0)));
  EXPECT_EQ(ollama_port(address()), std::nullopt);
}

}  // namespace
}  // namespace tessaly::services::local_models
