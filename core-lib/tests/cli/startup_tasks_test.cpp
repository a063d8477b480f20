#include <gtest/gtest.h>

#include <atomic>

#include "cli_fixture.h"
#include "core-lib/src/services/registry_index/upkeep.h"
#include "core/src/error.h"
#include "core/src/log.h"

namespace tessaly::cli {
namespace {

using testing::CliFixture;
using Lines = std::vector<std::string>;
namespace ri = services::registry_index;
namespace fs = std::filesystem;

EntityCounts some_counts() {
  EntityCounts c;
  c.people_created = 1;
  c.people_updated = 2;
  c.places_created = 3;
  c.places_updated = 4;
  c.groups_created = 5;
  c.groups_updated = 6;
  c.events_created = 7;
  return c;
}

class StartupEntities : public CliFixture, public ::testing::Test {};

TEST_F(StartupEntities, WithoutAnIndexOnlyAnnounceThemselves) {
  services.generate_entities = [](auto&&...) -> EntityCounts {
    ADD_FAILURE();
    return {};
  };
  refresh_context();
  run(generate_startup_entities(ctx, registry(), "me"));
  EXPECT_EQ(lines(), Lines{"Generating entities..."});
  EXPECT_EQ(event_names(), Lines{"entity-generation-started"});
}

TEST_F(StartupEntities, PrintSumsButPublishCreatedCountsAndPeopleUpdates) {
  onboarded_config();
  install_index();
  std::string seen;
  services.generate_entities = [&](const fs::path& reg, const std::string& id, ri::RegistryIndex&) {
    seen = reg.string() + "|" + id;
    return some_counts();
  };
  refresh_context();
  run(generate_startup_entities(ctx, registry(), "me"));
  EXPECT_EQ(seen, registry().string() + "|me");
  EXPECT_EQ(lines(),
            (Lines{"Generating entities...", "Entities: 3 people, 7 places, 11 groups, 7 events"}));
  auto evs = events();
  ASSERT_EQ(evs.size(), 2u);
  EXPECT_EQ(evs[0].payload, nlohmann::json::object());
  EXPECT_EQ(evs[1].name, "entity-generation-complete");
  EXPECT_EQ(evs[1].payload, (nlohmann::json{{"people_created", 1},
                                            {"people_updated", 2},
                                            {"places_created", 3},
                                            {"groups_created", 5},
                                            {"events_created", 7}}));
}

TEST_F(StartupEntities, AFailureIsPrintedAndPublishedNeverThrown) {
  onboarded_config();
  install_index();
  services.generate_entities = [](auto&&...) -> EntityCounts {
    throw Error("Failed to write people", std::runtime_error("disk full"));
  };
  refresh_context();
  run(generate_startup_entities(ctx, registry(), "me"));
  EXPECT_EQ(lines(), (Lines{"Generating entities...",
                            "Entity generation failed: Failed to write people: disk full"}));
  auto evs = events();
  ASSERT_EQ(evs.size(), 2u);
  EXPECT_EQ(evs[1].name, "entity-generation-error");
  EXPECT_EQ(evs[1].payload, (nlohmann::json{{"error", "Failed to write people: disk full"}}));
}

// The migration gate, over a configuration and a preview of the v4 migration.
class MigrationGate : public CliFixture, public ::testing::Test {
 protected:
  void v3_pending_config() {
    write_config(R"("vault_path": ")" + (home / "Old").string() +
                 R"(", "completed_migrations": ["fresh_install_bootstrap"])");
  }
  void with_preview(MigrationPreview p) {
    services.detect_pending_migrations = [this, p] {
      auto q = p;
      q.needs_migration = p.needs_migration && !v4_done;
      return q;
    };
    refresh_context();
  }
  MigrationPreview v4_preview() {
    MigrationPreview p;
    p.needs_migration = true;
    p.old_folders = {"photos-a", "photos-b"};
    p.legacy_dirs = 3;
    p.recommended_primary_idx = 1;
    return p;
  }
  std::atomic<bool> v4_done{false};
};

const std::string kRule(62, '=');

TEST_F(MigrationGate, APendingV3MigrationHoldsWithItsBannerOrTheForceLineAlone) {
  v3_pending_config();
  refresh_context();
  EXPECT_EQ(run(migration_gate(ctx, false, false)), GateAnswer::held);
  EXPECT_EQ(
      lines(),
      (Lines{"", kRule, "  Migrations pending — workers held until user acknowledges.",
             "  v3 needed: true", "  v4 needs migration: false",
             "  Launch the app to run the wizard, or re-invoke with --force-migrate.", kRule, ""}));
  out.str("");
  EXPECT_EQ(run(migration_gate(ctx, false, true)), GateAnswer::held);
  EXPECT_EQ(lines(), Lines{"--force-migrate: running pending migrations with defaults"});
}

TEST_F(MigrationGate, AV4BannerNamesTheFoldersAndTheRecommendedPrimary) {
  onboarded_config();
  for (const auto& [idx, shown] :
       {std::pair<std::size_t, std::string>{1, "Some(\"photos-b\")"}, {2, "None"}}) {
    auto p = v4_preview();
    p.recommended_primary_idx = idx;
    with_preview(p);
    out.str("");
    EXPECT_EQ(run(migration_gate(ctx, false, false)), GateAnswer::held);
    auto l = lines();
    ASSERT_EQ(l.size(), 11u);
    EXPECT_EQ(l[3], "  v3 needed: false");
    EXPECT_EQ(l[4], "  v4 needs migration: true");
    EXPECT_EQ(l[5], "    old folders: 2");
    EXPECT_EQ(l[6], "    legacy dirs: 3");
    EXPECT_EQ(l[7], "    recommended primary: " + shown);
  }
}

TEST_F(MigrationGate, AForcedV4MigrationRunsWithDefaultAnswersAndThenLetsStartUpGoOn) {
  onboarded_config();
  auto p = v4_preview();
  p.recommended_primary_idx = 9;  // outside: the identity id stands in
  with_preview(p);
  std::vector<std::string> args;
  services.run_v4_with_progress = [&](runtime::EventEmitter&, const std::string& id,
                                      const std::string& name, const std::string& primary) {
    args = {id, name, primary};
    v4_done = true;
    return std::string("moved 12 notes");
  };
  refresh_context();
  EXPECT_EQ(run(migration_gate(ctx, false, true)), GateAnswer::go);
  EXPECT_EQ(args, (Lines{"personal", "Personal", ""}));
  EXPECT_EQ(lines(), (Lines{"--force-migrate: running pending migrations with defaults",
                            "  v4: mapping primary folder '' to identity 'personal'",
                            "  v4: moved 12 notes"}));
}

TEST_F(MigrationGate, AFailedForcedV4MigrationFailsTheStart) {
  onboarded_config();
  auto p = v4_preview();
  p.identity_id = "ann";
  p.identity_display_name = "Ann";
  with_preview(p);
  services.run_v4_with_progress = [](auto&&...) -> std::string {
    throw Error("V4 migration failed", std::runtime_error("folder busy"));
  };
  refresh_context();
  try {
    run(migration_gate(ctx, false, true));
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.chain(), "V4 migration failed: folder busy");
  }
  EXPECT_EQ(lines(), (Lines{"--force-migrate: running pending migrations with defaults",
                            "  v4: mapping primary folder 'photos-b' to identity 'ann'",
                            "  v4: FAILED — V4 migration failed: folder busy"}));
}

TEST_F(MigrationGate, APreviewThatFailsIsLoggedAndHoldsNothingButOnboardingStillHolds) {
  onboarded_config();
  services.detect_pending_migrations = []() -> MigrationPreview { throw Error("no vault scan"); };
  refresh_context();
  log::Capture logs;
  EXPECT_EQ(run(migration_gate(ctx, false, false)), GateAnswer::go);
  EXPECT_TRUE(lines().empty());
  bool warned = false;
  for (const auto& l : logs.lines()) warned |= l.message == "v4 preview failed: no vault scan";
  EXPECT_TRUE(warned);
  EXPECT_EQ(run(migration_gate(ctx, true, false)), GateAnswer::held);
  EXPECT_TRUE(lines().empty());
}

class PostOnboardingGate : public CliFixture, public ::testing::Test {
 protected:
  PostOnboardingGate() {
    write_config(R"("completed_migrations": ["fresh_install_bootstrap"])");
    services.start_background_workers = [this](const models::config::AppConfig&,
                                               const fs::path& reg, const std::string& id,
                                               std::shared_ptr<daemon::DaemonState>) {
      started = reg.string() + "|" + id;
      return std::size_t{4};
    };
    refresh_context();
  }
  // Moves the clock until the gate has made one more check.
  void next_check() {
    const int want = checks.load() + 1;
    ASSERT_TRUE(advance_until(kGateCheckEvery, [&] { return checks.load() >= want || done(); }));
  }
  void until_done() {
    ASSERT_TRUE(advance_until(kGateCheckEvery, [&] { return done(); }));
  }
  bool done() { return gate.valid() && ready(gate); }
  void start_gate() {
    auto detect = services.detect_pending_migrations;
    services.detect_pending_migrations = [this, detect] {
      ++checks;
      return detect ? detect() : MigrationPreview{};
    };
    refresh_context();
    gate = start(post_onboarding_gate(ctx));
  }
  std::atomic<int> checks{0};
  std::future<void> gate;
  std::string started;
};

TEST_F(PostOnboardingGate, StaysClosedWithoutAnIdentityAndOpensOnceTheVaultIsReady) {
  photo("p1");
  write_config(R"("tessaly_path": ")" + vault().string() +
               R"(", "completed_migrations": ["fresh_install_bootstrap"])");
  start_gate();
  next_check();
  next_check();
  EXPECT_FALSE(done());
  EXPECT_TRUE(lines().empty());
  onboarded_config();
  until_done();
  gate.get();
  auto l = lines();
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(l.front(), "Setup gate cleared — building registry + starting workers.");
  EXPECT_EQ(l.back(), "Started 4 background workers");
  EXPECT_NE(std::find(l.begin(), l.end(), "Generating entities..."), l.end());
  auto index = ctx.state->registry().read().index();
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(ri::count_registry_items(*index), 1);
  EXPECT_EQ(started, registry().string() + "|me");
  auto names = event_names();
  EXPECT_NE(std::find(names.begin(), names.end(), "index-progress"), names.end());
  EXPECT_EQ(names.back(), "entity-generation-complete");
}

TEST_F(PostOnboardingGate, APendingV4MigrationKeepsItClosedAndShutdownEndsItQuietly) {
  onboarded_config();
  MigrationPreview p;
  p.needs_migration = true;
  services.detect_pending_migrations = [p] { return p; };
  start_gate();
  next_check();
  next_check();
  EXPECT_FALSE(done());
  ctx.state->shutting_down = true;
  until_done();
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(ctx.state->registry().read().index(), nullptr);
  EXPECT_TRUE(started.empty());
}

TEST_F(PostOnboardingGate, AnIndexThatWillNotOpenStillLetsTheWorkersStart) {
  onboarded_config();
  services.open_index = [](auto&&...) -> std::shared_ptr<ri::RegistryIndex> {
    throw Error("unable to open database file");
  };
  start_gate();
  until_done();
  EXPECT_EQ(lines(), (Lines{"Setup gate cleared — building registry + starting workers.",
                            "Generating entities...", "Started 4 background workers"}));
  EXPECT_EQ(event_names(), Lines{"entity-generation-started"});
}

TEST_F(PostOnboardingGate, AFailedBuildIsLoggedAndTheIndexInstalledAllTheSame) {
  onboarded_config();
  photo("p1");
  services.rebuild_extras.before_step = [](std::string_view step) {
    if (step == "begin swap") throw Error("database is locked");
  };
  start_gate();
  log::Capture logs;
  until_done();
  EXPECT_NE(ctx.state->registry().read().index(), nullptr);
  bool warned = false;
  for (const auto& l : logs.lines()) {
    warned |= l.message.starts_with("Post-onboarding index build failed: ");
  }
  EXPECT_TRUE(warned);
  EXPECT_EQ(lines().back(), "Started 4 background workers");
}

TEST(KeptCutPass, RecordsUnderTheDataFolderAndNothingWithoutOne) {
  for (bool with_folder : {false, true}) {
    CliFixture f;
    std::vector<std::string> seen;
    f.services.record_kept_cuts = [&](const fs::path& folder) { seen.push_back(folder.string()); };
    f.refresh_context();
    if (with_folder) {
      f.onboarded_config();
    } else {
      f.write_config("");
    }
    f.run(kept_cut_pass(f.ctx));
    EXPECT_EQ(seen, with_folder ? Lines{f.vault().string()} : Lines{});
  }
}

}  // namespace
}  // namespace tessaly::cli
