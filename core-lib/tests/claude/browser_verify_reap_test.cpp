#include "core-lib/src/integrations/claude/browser_verify_reap.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core-lib/src/integrations/claude/naming.h"
#include "core/src/error.h"
#include "core/src/log.h"
#include "platform/src/child_process.h"
#include "platform/src/process.h"

namespace tessaly::integrations::claude {
namespace {

TEST(VaultTag, FoldsTheFnv1aHashOfThePathText) {
  EXPECT_EQ(vault_tag("abc"), "ve25ef552");
  EXPECT_EQ(vault_tag(""), "v4fd0bfc1");
  // The text as given: a trailing separator makes another tag.
  EXPECT_NE(vault_tag("/home/ann/Vault"), vault_tag("/home/ann/Vault/"));
}

// A tmux server of the test's own (tmux -L), killed when the test ends.
class PrivateTmux : public ::testing::Test {
 protected:
  // A server per test: one being killed must not take the next test's
  // sessions with it.
  PrivateTmux() {
    static int made = 0;
    mux_.socket_name =
        "tessaly-test-" + std::to_string(platform::current_pid()) + "-" + std::to_string(++made);
  }
  ~PrivateTmux() override { tmux({"kill-server"}); }

  void tmux(std::vector<std::string> args) {
    platform::ChildSpec spec;
    spec.program = mux_.program;
    spec.args = {"-L", *mux_.socket_name};
    spec.args.insert(spec.args.end(), args.begin(), args.end());
    spec.time_limit = std::chrono::seconds(10);
    platform::run_child(spec);
  }
  void new_session(const std::string& name) { tmux({"new-session", "-d", "-s", name}); }
  std::vector<std::string> sessions() {
    auto names = list_all_sessions(mux_);
    std::sort(names.begin(), names.end());
    return names;
  }

  Multiplexer mux_;
};

TEST_F(PrivateTmux, ReapsOnlyThisVaultsBrowserVerificationSessions) {
  const std::string vault = "/home/ann/Vault";
  const std::string tag = vault_tag(vault);
  EXPECT_TRUE(list_all_sessions(mux_).empty());  // no server yet: no sessions, no error
  for (const std::string& name :
       std::vector<std::string>{"browser-verify-" + tag + "-1", "tlwn-browser-verify-" + tag + "-2",
                                "browser-verify-vdeadbeef-3", "x-browser-verify-" + tag + "-4",
                                "tlwn-yours-" + tag + "-5", "browser-verify-" + tag}) {
    new_session(name);
  }
  ASSERT_EQ(sessions().size(), 6u);

  reap_browser_verify_sessions(std::nullopt, mux_);  // no vault configured: nothing
  EXPECT_EQ(sessions().size(), 6u);

  log::Capture logged;
  reap_browser_verify_sessions(vault, mux_);
  EXPECT_EQ(sessions(), (std::vector<std::string>{
                            "browser-verify-vdeadbeef-3", "browser-verify-" + tag,
                            "tlwn-yours-" + tag + "-5", "x-browser-verify-" + tag + "-4"}));
  EXPECT_EQ(logged.find(spdlog::level::info, "browser verify: reaping session").size(), 2u);
  EXPECT_EQ(logged
                .find(spdlog::level::info, "browser verify: reaping session tlwn-browser-verify-" +
                                               tag + "-2 on shutdown")
                .size(),
            1u);
}

TEST_F(PrivateTmux, KillingASessionThatIsGoneStillCountsAsEnded) {
  new_session("kept");
  log::Capture logged;
  EXPECT_NO_THROW(kill_session(mux_, "gone"));
  EXPECT_EQ(logged.find(spdlog::level::info, "Killed tmux session: gone").size(), 1u);
  EXPECT_EQ(sessions(), std::vector<std::string>{"kept"});
}

TEST(Tmux, AProgramThatCannotRunIsAnError) {
  Multiplexer missing{"/nonexistent/tmux", "unused"};
  EXPECT_THROW(list_all_sessions(missing), Error);
  // The shutdown's clean-up swallows it.
  EXPECT_NO_THROW(reap_browser_verify_sessions("/v", missing));
}

}  // namespace
}  // namespace tessaly::integrations::claude
