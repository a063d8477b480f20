#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core-lib/src/studio_restart/plan.h"
#include "engine_home.h"

namespace tessaly::studio_restart {
namespace {

namespace fs = std::filesystem;
using models::config::AgentHarnessKind;
using models::config::AppConfig;

constexpr std::int64_t kNow = 1'760'000'000;

// Every source the planner reads, as plain values a test can change, with
// a count of the multiplexer reads.
struct World {
  std::vector<std::optional<AppConfig>> configs;  // one per load, the last repeats
  std::optional<std::string> edition = "tallowin";
  bool other_edition = false;
  bool signed_in = true;
  bool installing = false;
  std::optional<std::vector<std::string>> live = std::vector<std::string>{"kw-studio-ops"};
  CandidateLists candidates;
  std::vector<Target> queued, rounds;

  int config_loads = 0;
  int session_lists = 0;
  fs::path seen_vault;
  std::vector<std::string> seen_live;
  std::int64_t seen_now = 0;

  World() {
    AppConfig c;
    c.tessaly_path = "/home/ana/Vault";
    configs.push_back(c);
  }

  PlannerSources sources() {
    PlannerSources s;
    s.load_config = [this] {
      const std::size_t i = std::min<std::size_t>(config_loads++, configs.size() - 1);
      return configs[i];
    };
    s.studios_edition = [this](const fs::path&) { return edition; };
    s.vault_of_other_edition = [this](const fs::path&) { return other_edition; };
    s.claude_account_signed_in = [this] { return signed_in; };
    s.install_pending = [this] { return installing; };
    s.live_sessions = [this] {
      ++session_lists;
      return live;
    };
    s.candidates = [this](const fs::path& vault, const std::vector<std::string>& sessions,
                          std::int64_t now) {
      seen_vault = vault;
      seen_live = sessions;
      seen_now = now;
      return candidates;
    };
    s.queued_note_targets = [this] { return queued; };
    s.round_targets = [this] { return rounds; };
    s.now = [] { return kNow; };
    return s;
  }
  std::vector<StudioRestart> plan() { return plan_studio_restarts(sources()); }
};

World qualifying() {
  World w;
  w.candidates.restart = {{"ops", {"notes/waiting.md"}}};
  return w;
}

TEST(StudioRestart, PlansAStudioWithItsEntriesAndPaths) {
  World w = qualifying();
  w.candidates.carry_on = {{"ops", {"notes/new.md", "notes/old.md"}}, {"design", {"n1.md"}}};
  const auto plan = w.plan();
  EXPECT_EQ(plan, (std::vector<StudioRestart>{
                      {"ops",
                       {{"notes/waiting.md", "Notes/tallowin/studios/ops/notes/waiting.md"}},
                       {{"notes/new.md", "Notes/tallowin/studios/ops/notes/new.md"},
                        {"notes/old.md", "Notes/tallowin/studios/ops/notes/old.md"}}},
                      {"design", {}, {{"n1.md", "Notes/tallowin/studios/design/n1.md"}}},
                  }));
  EXPECT_EQ(w.seen_vault, fs::path("/home/ana/Vault"));
  EXPECT_EQ(w.seen_live, std::vector<std::string>{"kw-studio-ops"});
  EXPECT_EQ(w.seen_now, kNow);
}

TEST(StudioRestart, ObstaclesGiveAnEmptyPlan) {
  struct Case {
    const char* what;
    void (*change)(World&);
    bool lists_sessions;  // whether the multiplexer is still asked
  };
  const Case cases[] = {
      {"configuration unreadable", [](World& w) { w.configs = {std::nullopt}; }, false},
      {"no vault configured", [](World& w) { w.configs[0]->tessaly_path = " \t\u3000"; }, false},
      {"edition without studios", [](World& w) { w.edition = "quillon"; }, false},
      {"studio layout unknown", [](World& w) { w.edition = std::nullopt; }, false},
      {"vault of another edition", [](World& w) { w.other_edition = true; }, false},
      {"Claude Code without an account", [](World& w) { w.signed_in = false; }, false},
      {"second load fails, Claude Code assumed",
       [](World& w) {
         w.configs[0]->agent_harness = AgentHarnessKind::Codex;
         w.configs.push_back(std::nullopt);
         w.signed_in = false;
       },
       false},
      {"install pending", [](World& w) { w.installing = true; }, false},
      {"sessions cannot be listed", [](World& w) { w.live = std::nullopt; }, true},
      {"queued note for the studio",
       [](World& w) {
         w.queued = {{"map", "ops"}, {"studio", "ops"}};
       },
       true},
      {"round held for the studio",
       [](World& w) {
         w.rounds = {{"studio", "ops"}};
       },
       true},
      {"candidates without entries",
       [](World& w) {
         w.candidates = {{{"ops", {}}}, {{"ops", {}}}};
       },
       true},
  };
  for (const auto& c : cases) {
    World w = qualifying();
    c.change(w);
    EXPECT_TRUE(w.plan().empty()) << c.what;
    EXPECT_EQ(w.session_lists, c.lists_sessions ? 1 : 0) << c.what;
  }
}

TEST(StudioRestart, CodexNeedsNoClaudeAccount) {
  World w = qualifying();
  w.configs[0]->agent_harness = AgentHarnessKind::Codex;
  w.signed_in = false;
  EXPECT_EQ(w.plan().size(), 1u);
}

TEST(StudioRestart, BusyTargetsLeaveOutOnlyTheirOwnStudio) {
  World w = qualifying();
  w.candidates.restart.push_back({"design", {"d.md"}});
  w.candidates.restart.push_back({"Ops", {"o.md"}});
  w.queued = {{"studio", "ops"}, {"map", "design"}};
  const auto plan = w.plan();
  ASSERT_EQ(plan.size(), 2u);
  EXPECT_EQ(plan[0].name, "design");
  EXPECT_EQ(plan[1].name, "Ops") << "names compare byte for byte";
}

TEST(StudioRestart, StudiosFolderByEdition) {
  const std::pair<const char*, std::optional<std::string_view>> cases[] = {
      {"tessaly", "Notes/tessaly/studios"},
      {"tallowin", "Notes/tallowin/studios"},
      {"corvath", "Notes/tallowin/studios"},
      {"quillon", std::nullopt},
      {"brevant", std::nullopt},
      {"ostrel", std::nullopt},
      {"pennrow", std::nullopt},
      {"zembrel", std::nullopt},
      {"Tessaly", std::nullopt},
  };
  for (const auto& [edition, folder] : cases) EXPECT_EQ(studios_folder(edition), folder) << edition;

  World w = qualifying();
  w.edition = "tessaly";
  EXPECT_EQ(w.plan().at(0).restart.at(0).path, "Notes/tessaly/studios/ops/notes/waiting.md");
}

TEST(StudioRestart, EngineSourcesPlanNothingUntilEveryNeighbourIsWired) {
  testing::EngineHome home;
  services::config_service::ConfigStore store(home.env);
  const PlannerSources s = engine_planner_sources(home.env, store);
  ASSERT_TRUE(s.load_config);
  EXPECT_TRUE(s.load_config().has_value()) << "defaults when config.json is missing";
  ASSERT_TRUE(s.install_pending);
  EXPECT_FALSE(s.install_pending());
  EXPECT_TRUE(plan_studio_restarts(s).empty());
}

}  // namespace
}  // namespace tessaly::studio_restart
