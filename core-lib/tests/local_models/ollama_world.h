// A sidecar's world in a temporary folder: its own free ports (never the
// person's 11434 or the engine's 21434), its port file and log. The
// readiness wait is the engine's five seconds, in shorter steps: the
// stand-in is a Python program, which takes more than a second to start on
// a busy machine.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "core-lib/src/services/local_models/ollama_sidecar.h"
#include "platform/src/loopback_tcp.h"
#include "tests/support/ollama_standin.h"
#include "tests/support/test_support.h"

namespace tessaly::services::local_models {

struct OllamaWorld {
  testing::TempDir dir;
  SidecarSettings settings;

  OllamaWorld() {
    settings.address.port_file = dir / "cache/ollama.port";
    for (int i = 0; i < 2; ++i) {
      settings.address.sidecar_ports.push_back(platform::free_loopback_port());
    }
    settings.address.user_port = platform::free_loopback_port();
    settings.log_file = dir / "logs/ollama-sidecar.log";
    settings.ready_checks = 200;
    settings.ready_pause = std::chrono::milliseconds(25);
  }

  std::uint16_t port(std::size_t i) const { return settings.address.sidecar_ports.at(i); }
  std::uint16_t user_port() const { return settings.address.user_port; }

  // The program the engine would run, told how to behave.
  std::filesystem::path program(const testing::StandinEnv& env = {}) const {
    static int count = 0;
    return testing::write_ollama_program(dir / ("bin/ollama-" + std::to_string(++count)), env);
  }
  // A web server that is not Ollama (it has no version route) on `port`.
  platform::RunningChild not_ollama(std::uint16_t port) const {
    platform::RunningChild::Spec other;
    other.program = "python3";
    other.args = {"-m", "http.server", std::to_string(port), "--bind", "127.0.0.1"};
    other.output_file = dir / "other.log";
    auto child = platform::RunningChild::start(other);
    EXPECT_TRUE(testing::port_comes_up(port));
    return child;
  }
  std::string log() const {
    return std::filesystem::exists(settings.log_file) ? testing::read_file(settings.log_file) : "";
  }
};

}  // namespace tessaly::services::local_models
