// Studio restart planning: which studios to start again, and why. A studio
// qualifies when its last session ended while a note of the person's was
// waiting, or when the person pressed "Carry on" on one of its notes; the
// per-studio rules belong to the studio decision rules, and the studio
// message task starts each planned studio with a brief built from the
// entries returned here.
//
// plan_studio_restarts is synchronous file and process work: run it on a
// blocking thread. It never fails; every obstacle gives an empty plan.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core-lib/src/services/config_service/config_service.h"
#include "core/src/environment.h"
#include "core/src/models/config/app_config.h"

namespace tessaly::studio_restart {

// One studio named by a candidate rule, with the notes (entries) that make
// it qualify.
struct Candidate {
  std::string studio;
  std::vector<std::string> entries;
};

struct CandidateLists {
  std::vector<Candidate> restart;   // sessions that ended with a note waiting
  std::vector<Candidate> carry_on;  // notes the person pressed "Carry on" on, newest first
};

// Work already on its way to a target: a queued note or a held or running
// round. Kind "studio" names a studio.
struct Target {
  std::string kind;
  std::string name;
};

struct EntryPath {
  std::string entry;
  std::string path;  // studios folder / studio / entry, joined with "/"
  bool operator==(const EntryPath&) const = default;
};

struct StudioRestart {
  std::string name;
  std::vector<EntryPath> restart;
  std::vector<EntryPath> carry_on;
  bool operator==(const StudioRestart&) const = default;
};

// The studios folder, relative to the vault, of a vault laid out by the
// edition `edition_id`: "Notes/tessaly/studios" for Tessaly,
// "Notes/tallowin/studios" for Tallowin and Corvath; nullopt for editions
// without studios.
std::optional<std::string_view> studios_folder(std::string_view edition_id);

// Joins the two candidate lists into one record per studio (restart order
// first, then studios only in carry_on), drops records with no entries and
// studios that a queued note or a round already targets, and gives each
// entry its path under `folder`. Names are compared byte for byte.
std::vector<StudioRestart> merge_restart_plan(std::string_view folder,
                                              const CandidateLists& candidates,
                                              const std::vector<Target>& busy);

// What the planner reads from the rest of the engine. A source left empty
// counts as an obstacle (the plan is empty), so a planner wired before all
// its sources exist plans nothing rather than guessing.
struct PlannerSources {
  // The configuration; nullopt when it cannot be loaded.
  std::function<std::optional<models::config::AppConfig>()> load_config;
  // Which edition's studios layout the vault uses (an edition id).
  std::function<std::optional<std::string>(const std::filesystem::path& vault)> studios_edition;
  // Whether the vault carries another edition's dot folder (and not this
  // build's), so another product's engine owns its studios.
  std::function<bool(const std::filesystem::path& vault)> vault_of_other_edition;
  // Whether a Claude account is signed in on this computer.
  std::function<bool()> claude_account_signed_in;
  // Whether an update install is pending, so no new background work starts.
  std::function<bool()> install_pending;
  // The names of the live multiplexer sessions; nullopt when they cannot be listed.
  std::function<std::optional<std::vector<std::string>>()> live_sessions;
  // The two candidate lists for the vault, given the live sessions and the
  // time in Unix seconds (studio states, restart ledger and the rules).
  std::function<CandidateLists(const std::filesystem::path& vault,
                               const std::vector<std::string>& live_sessions, std::int64_t now)>
      candidates;
  // The targets of the queued notes and of the scheduled rounds.
  std::function<std::vector<Target>()> queued_note_targets;
  std::function<std::vector<Target>()> round_targets;
  // Unix seconds now.
  std::function<std::int64_t()> now;
};

std::vector<StudioRestart> plan_studio_restarts(const PlannerSources& sources);

// The sources this engine has today: its configuration from `store`, the
// installer's pending marker in the context's support folder and the
// process clock. The studio layout, edition, account, multiplexer,
// candidate and queue sources are left empty until the agent-session,
// studio and round services provide them. The sources refer to `store`,
// which must outlive them.
PlannerSources engine_planner_sources(const Environment& env,
                                      services::config_service::ConfigStore& store);

}  // namespace tessaly::studio_restart
