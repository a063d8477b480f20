#include "core-lib/src/daemon/vault_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>

#include "core-lib/src/daemon/port_file.h"
#include "core-lib/src/http/http_server.h"
#include "core/src/log.h"
#include "engine_home.h"
#include "test_support.h"

namespace tessaly::daemon {
namespace {

using nlohmann::json;

TEST(SameVaultPath, ComparesWithoutTrailingSlashes) {
  struct Row {
    std::optional<std::string> engine, ours;
    bool same;
  };
  const Row rows[] = {
      {"/v/Vault", "/v/Vault", true},
      {"/v/Vault/", "/v/Vault", true},
      {"/v/Vault", "/v/Vault//", true},
      {"/v/Vault", "/v/Other", false},
      {"/v/vault", "/v/Vault", false},
      {std::nullopt, "/v/Vault", true},   // an engine that reports none serves ours
      {"/v/Vault", std::nullopt, false},  // without a vault nothing is ours
      {std::nullopt, std::nullopt, false},
      {"/", "", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.engine.value_or("(none)") + " vs " + r.ours.value_or("(none)"));
    EXPECT_EQ(same_vault_path(r.engine, r.ours), r.same);
  }
}

TEST(StatusVault, DecodesOnlyAStatusReply) {
  EXPECT_EQ(decode_status_vault(R"({"running":true,"vault_path":"/v"})")->vault_path, "/v");
  EXPECT_EQ(decode_status_vault(R"({"running":true,"vault_path":null})")->vault_path, std::nullopt);
  EXPECT_EQ(decode_status_vault(R"({"running":false})")->vault_path, std::nullopt);
  for (const char* body : {"", "not json", "[]", "{}", R"({"running":"yes"})",
                           R"({"running":true,"vault_path":7})", R"({"ok":true})"}) {
    EXPECT_FALSE(decode_status_vault(body).has_value()) << body;
  }
}

TEST(DaemonPortCandidates, ThePortFilesPortThenTheDefault) {
  using V = std::vector<std::uint16_t>;
  EXPECT_EQ(daemon_port_candidates(30000, 21441), (V{30000, 21441}));
  EXPECT_EQ(daemon_port_candidates(21441, 21441), (V{21441}));
  EXPECT_EQ(daemon_port_candidates(std::nullopt, 21441), (V{21441}));
}

// A stand-in engine: the real HTTP listener on a free port whose /status
// answers what the case sets, and which counts the calls and keeps the
// Authorization header it got.
class StandInEngine {
 public:
  explicit StandInEngine(runtime::Runtime& rt)
      : server_(rt, http::ServerOptions{}, [this](const http::Request& r) { return handle(r); }) {
    port_ = server_.start();
  }
  void answer(int status, std::string body) {
    std::lock_guard lock(mu_);
    status_ = status;
    body_ = std::move(body);
  }
  void serve_vault(std::optional<std::string> vault) {
    json reply = {{"running", true}};
    reply["vault_path"] = vault ? json(*vault) : json(nullptr);
    answer(200, reply.dump());
  }
  std::uint16_t port() const { return port_; }
  int calls() const { return calls_; }
  std::string authorization() {
    std::lock_guard lock(mu_);
    return authorization_;
  }

 private:
  http::Reply handle(const http::Request& r) {
    ++calls_;
    std::lock_guard lock(mu_);
    authorization_ = std::string(r.header("authorization").value_or(""));
    if (r.path != "/status") return http::Reply::error(404, "no such route");
    http::Reply reply = http::Reply::json(json::object());
    reply.status = status_;
    reply.body = body_;
    return reply;
  }

  http::HttpServer server_;
  std::uint16_t port_ = 0;
  std::atomic<int> calls_{0};
  std::mutex mu_;
  int status_ = 200;           // guarded by mu_
  std::string body_;           // guarded by mu_
  std::string authorization_;  // guarded by mu_
};

// A port nothing listens on: that of a listener that has gone.
std::uint16_t dead_port() {
  runtime::Runtime rt{runtime::RuntimeOptions{.worker_threads = 1}};
  StandInEngine gone(rt);
  return gone.port();
}

class FindEngineTest : public ::testing::Test {
 protected:
  runtime::Runtime rt_{runtime::RuntimeOptions{.worker_threads = 2}};
  StandInEngine a_{rt_};
  StandInEngine b_{rt_};
  const std::optional<std::string> ours_ = "/home/me/Vault";
};

TEST_F(FindEngineTest, TheFirstEngineOfOurVaultWinsAndTheNextIsNeverAsked) {
  a_.serve_vault("/home/me/Vault/");
  b_.serve_vault("/home/me/Vault");
  EXPECT_EQ(find_daemon_port_among({a_.port(), b_.port()}, ours_, "secret"), a_.port());
  EXPECT_EQ(b_.calls(), 0);
  EXPECT_EQ(a_.authorization(), "Bearer secret");
}

TEST_F(FindEngineTest, AnEngineOfAnotherVaultIsPassedOverWithAWarning) {
  a_.serve_vault("/home/me/Other \"quoted\"");
  log::Capture capture;
  EXPECT_EQ(find_daemon_port_among({a_.port()}, ours_, std::nullopt), std::nullopt);
  auto lines = capture.find(spdlog::level::warn, "Daemon on port");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].message, "Daemon on port " + std::to_string(a_.port()) +
                                  " serves Some(\"/home/me/Other \\\"quoted\\\"\"), not this "
                                  "process's vault Some(\"/home/me/Vault\") — not using it");
  EXPECT_EQ(a_.authorization(), "") << "no token, no header";
}

TEST_F(FindEngineTest, WithoutAVaultOfOurOwnNoEngineIsTaken) {
  a_.serve_vault(std::nullopt);
  b_.serve_vault("/home/me/Vault");
  log::Capture capture;
  EXPECT_EQ(find_daemon_port_among({a_.port(), b_.port()}, std::nullopt, std::nullopt),
            std::nullopt);
  EXPECT_EQ(capture.find(spdlog::level::warn, "Daemon on port").size(), 2u);
  EXPECT_NE(capture.find(spdlog::level::warn, "serves None, not this process's vault None").size(),
            0u);
}

// The engine is on this machine: a proxy named in the environment must
// neither see the request (nor its token) nor make the engine unreachable.
TEST_F(FindEngineTest, AProxyFromTheEnvironmentIsNotUsed) {
  a_.serve_vault("/home/me/Vault");
  const std::string proxy = "http://127.0.0.1:" + std::to_string(dead_port());
  testing::ScopedEnv http_proxy("http_proxy", proxy);
  testing::ScopedEnv all_proxy("ALL_PROXY", proxy);
  testing::ScopedEnv no_proxy("no_proxy", std::nullopt);
  testing::ScopedEnv no_proxy_upper("NO_PROXY", std::nullopt);
  EXPECT_EQ(find_daemon_port_among({a_.port()}, ours_, "secret"), a_.port());
}

TEST_F(FindEngineTest, AnEngineReportingNoVaultServesOurs) {
  a_.serve_vault(std::nullopt);
  EXPECT_EQ(find_daemon_port_among({a_.port()}, ours_, std::nullopt), a_.port());
}

TEST_F(FindEngineTest, BusyOrForeignAnswersAndDeadPortsAreSkippedQuietly) {
  a_.answer(503, R"({"running":true,"vault_path":"/home/me/Vault"})");
  b_.answer(200, R"({"ok":true})");
  const std::uint16_t dead = dead_port();
  log::Capture capture;
  EXPECT_EQ(find_daemon_port_among({dead, a_.port(), b_.port()}, ours_, std::nullopt),
            std::nullopt);
  EXPECT_TRUE(capture.find(spdlog::level::warn, "").empty());
  EXPECT_EQ(a_.calls(), 1);
  EXPECT_EQ(b_.calls(), 1);
}

TEST(FindVaultEngine, ReadsThePortAndTokenFilesOfTheConfiguredVault) {
  testing::EngineHome home;
  const auto vault = home / "Vault";
  home.env.config_dir = vault / ".tallowin";
  testing::write_file(*home.env.config_dir / "config.json",
                      json({{"onboarding_complete", true},
                            {"onboarding_step", 3},
                            {"selected_assets", json::array()},
                            {"photos_permission_granted", false},
                            {"full_disk_access_granted", false},
                            {"tessaly_path", vault.string()}})
                          .dump());
  EXPECT_EQ(configured_vault_folder(home.env), vault.string());

  runtime::Runtime rt{runtime::RuntimeOptions{.worker_threads = 2}};
  StandInEngine engine(rt);
  engine.serve_vault(vault.string());
  models::config::AppConfig config;
  config.tessaly_path = vault.string();
  write_daemon_port(daemon_port_path(home.env, config), engine.port());
  const std::string token = write_daemon_token(daemon_token_path(home.env, config));
  EXPECT_EQ(find_vault_daemon_port(home.env), engine.port());
  EXPECT_EQ(engine.authorization(), "Bearer " + token);
}

TEST(FindVaultEngine, AnUnreadableConfigurationNamesNoVault) {
  testing::EngineHome home;
  home.env.config_dir = home / "Vault/.tallowin";
  testing::write_file(*home.env.config_dir / "config.json", "{broken");
  EXPECT_EQ(configured_vault_folder(home.env), std::nullopt);
}

}  // namespace
}  // namespace tessaly::daemon
