#include "core-lib/src/studio_restart/plan.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "core-lib/src/install_drain/install_drain.h"
#include "core-lib/src/paths/app_name.h"
#include "core-lib/src/services/config_service/config_service.h"
#include "core/src/clock.h"
#include "core/src/text/white_space.h"

namespace tessaly::studio_restart {
namespace {

using models::config::AgentHarnessKind;
using models::config::AppConfig;

std::vector<EntryPath> with_paths(std::string_view folder, const std::string& studio,
                                  const std::vector<std::string>& entries) {
  std::vector<EntryPath> out;
  out.reserve(entries.size());
  for (const std::string& entry : entries) {
    out.push_back({entry, std::string(folder) + "/" + studio + "/" + entry});
  }
  return out;
}

bool targets_studio(const std::vector<Target>& busy, const std::string& name) {
  return std::any_of(busy.begin(), busy.end(),
                     [&](const Target& t) { return t.kind == "studio" && t.name == name; });
}

}  // namespace

std::optional<std::string_view> studios_folder(std::string_view edition_id) {
  if (edition_id == "tessaly") return "Notes/tessaly/studios";
  if (edition_id == "tallowin" || edition_id == "corvath") return "Notes/tallowin/studios";
  return std::nullopt;
}

std::vector<StudioRestart> merge_restart_plan(std::string_view folder,
                                              const CandidateLists& candidates,
                                              const std::vector<Target>& busy) {
  struct Merged {
    std::string name;
    std::vector<std::string> restart, carry_on;
  };
  std::vector<Merged> merged;
  for (const Candidate& c : candidates.restart) merged.push_back({c.studio, c.entries, {}});
  for (const Candidate& c : candidates.carry_on) {
    const auto same = std::find_if(merged.begin(), merged.end(),
                                   [&](const Merged& m) { return m.name == c.studio; });
    if (same != merged.end()) {
      same->carry_on.insert(same->carry_on.end(), c.entries.begin(), c.entries.end());
    } else {
      merged.push_back({c.studio, {}, c.entries});
    }
  }

  std::vector<StudioRestart> plan;
  for (const Merged& m : merged) {
    if (m.restart.empty() && m.carry_on.empty()) continue;
    // A note already queued for the studio, or a round held or running for
    // it, will start it anyway; a second start would race that one.
    if (targets_studio(busy, m.name)) continue;
    plan.push_back(
        {m.name, with_paths(folder, m.name, m.restart), with_paths(folder, m.name, m.carry_on)});
  }
  return plan;
}

std::vector<StudioRestart> plan_studio_restarts(const PlannerSources& s) {
  if (!s.load_config || !s.studios_edition || !s.vault_of_other_edition ||
      !s.claude_account_signed_in || !s.install_pending || !s.live_sessions || !s.candidates ||
      !s.queued_note_targets || !s.round_targets || !s.now) {
    return {};
  }

  const std::optional<AppConfig> config = s.load_config();
  if (!config) return {};
  const std::string_view vault_text = text::trim_white_space(config->tessaly_path);
  if (vault_text.empty()) return {};
  const std::filesystem::path vault(config->tessaly_path);

  const auto edition = s.studios_edition(vault);
  const auto folder = edition ? studios_folder(*edition) : std::nullopt;
  if (!folder) return {};
  if (s.vault_of_other_edition(vault)) return {};

  // The harness may have changed since the first load; a failed reload
  // counts as Claude Code, which needs a signed-in account.
  const std::optional<AppConfig> again = s.load_config();
  const bool codex = again && again->agent_harness == AgentHarnessKind::Codex;
  if (!codex && !s.claude_account_signed_in()) return {};
  if (s.install_pending()) return {};

  const auto live = s.live_sessions();
  if (!live) return {};
  const CandidateLists candidates = s.candidates(vault, *live, s.now());

  std::vector<Target> busy = s.queued_note_targets();
  const std::vector<Target> rounds = s.round_targets();
  busy.insert(busy.end(), rounds.begin(), rounds.end());
  return merge_restart_plan(*folder, candidates, busy);
}

PlannerSources engine_planner_sources(const Environment& env,
                                      services::config_service::ConfigStore& store) {
  PlannerSources s;
  s.load_config = [&store]() -> std::optional<AppConfig> {
    try {
      return store.load();
    } catch (const std::exception&) {
      return std::nullopt;
    }
  };
  s.now = [] {
    return std::chrono::floor<std::chrono::seconds>(tessaly::clock().now())
        .time_since_epoch()
        .count();
  };
  s.install_pending = [now = s.now, support = paths::support_folder(env)] {
    return support && install_drain::drain_install_pending(*support, now());
  };
  return s;
}

}  // namespace tessaly::studio_restart
