// The two settings notes of the Zembrel edition's goals folder: the period
// note `goals/period.md` (front-matter `length`, body: the guide that tells
// agents how goals work) and the check note `goals/check.md` (when the
// coordinator's check runs, and what those settings mean). Pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decisions/src/goals/periods.h"

namespace tessaly::decisions::goals {

// The period length of the note; a week when there is no note, no `length`
// or an unknown word.
PeriodKind read_goal_period_length(std::optional<std::string_view> note);

// The note with its `length` set; a fresh note (front matter and the goals
// guide) when there is none or it has no front matter.
std::string set_goal_period_length(std::optional<std::string_view> note, PeriodKind kind);

// The goals guide written into a fresh period note.
std::string_view goals_guide();

struct CheckMinutes {
  bool read = false;          // the key held a number
  std::uint32_t minutes = 0;  // clamped to 5..bound; the bound when not read
  bool operator==(const CheckMinutes&) const = default;
};

// A minutes setting of the check note ("15", "15 min", "15min").
CheckMinutes check_minutes(std::string_view note, std::string_view key, std::uint32_t bound);

// The check note with the settings set (values written bare when they are
// plain words, else quoted); the default note with them when there is no
// note or it lost its front matter.
std::string write_check_schedule(std::optional<std::string_view> note,
                                 const std::vector<std::pair<std::string, std::string>>& settings);

// The check note as written when there is none.
std::string default_check_schedule();

}  // namespace tessaly::decisions::goals
