// Drafts of the next period's goals (`goals/drafts/`), one per assignment:
// front matter with `period`, `assignment`, `drafted_at`, `summary` and
// `used_at` once used; goal lines like a goals file; and a "# Left out"
// section of "- <goal>: <why>" items. Pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decisions/src/goals/goals_file.h"
#include "decisions/src/goals/periods.h"

namespace tessaly::decisions::goals {

struct GoalsDraft {
  std::string name;  // as the caller names it (the file name)
  std::string text;  // the body without its left-out section
  GoalsFile goals;   // read from `text`
  std::vector<std::pair<std::string, std::optional<std::string>>> left_out;  // (goal, why)
  std::optional<std::string> period;
  std::optional<std::string> assignment;
  std::optional<std::string> drafted_at;
  std::optional<std::string> summary;
  std::optional<std::string> used_at;
};

GoalsDraft parse_goals_draft(std::string_view name, std::string_view text);

// The front-matter field trimmed; none when absent or empty.
std::optional<std::string> draft_field(std::string_view text, std::string_view key);

// The goals period now: its label, and a date with the period length.
struct GoalsPeriodState {
  std::string label;
  std::string date;
  PeriodKind kind = PeriodKind::Week;
};

// The drafts still waiting for the period, in list order: not used, with
// goals, and drafted for the period that holds the state's date or for the
// state's own label.
std::vector<const GoalsDraft*> unused_drafts_for_period(const std::vector<GoalsDraft>& drafts,
                                                        const GoalsPeriodState& state);

}  // namespace tessaly::decisions::goals
