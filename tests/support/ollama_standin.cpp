#include "tests/support/ollama_standin.h"

#include <chrono>
#include <string>
#include <thread>

#include "platform/src/loopback_tcp.h"
#include "tests/support/test_support.h"

namespace tessaly::testing {
namespace {

// Polls a real process's port: the wait is for another process, not for a
// timer of the code under test.
bool port_reaches(std::uint16_t port, bool up) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < give_up) {
    if (platform::loopback_port_answers(port, std::chrono::milliseconds(200)) == up) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string single_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

std::filesystem::path ollama_standin() {
  return std::filesystem::path(TESSALY_STANDINS_DIR) / "ollama";
}

std::filesystem::path write_ollama_program(const std::filesystem::path& path,
                                           const StandinEnv& env) {
  std::string script = "#!/bin/sh\n";
  for (const auto& [name, value] : env)
    script += "export " + name + "=" + single_quoted(value) + "\n";
  script += "exec " + single_quoted(ollama_standin().string()) + " \"$@\"\n";
  write_file(path, script);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add);
  return path;
}

platform::RunningChild serve_ollama_standin(std::uint16_t port, const StandinEnv& env) {
  platform::RunningChild::Spec spec;
  spec.program = ollama_standin().string();
  spec.args = {"serve"};
  spec.set_env = {{"OLLAMA_HOST", "127.0.0.1:" + std::to_string(port)},
                  {"OLLAMA_KEEP_ALIVE", "5m"},
                  {"OLLAMA_NUM_PARALLEL", "2"},
                  {"OLLAMA_MAX_LOADED_MODELS", "2"}};
  spec.set_env.insert(spec.set_env.end(), env.begin(), env.end());
  auto child = platform::RunningChild::start(spec);
  port_comes_up(port);
  return child;
}

bool port_comes_up(std::uint16_t port) {
  return port_reaches(port, true);
}
bool port_goes_down(std::uint16_t port) {
  return port_reaches(port, false);
}

}  // namespace tessaly::testing
