// Reading a goals file (one period's goals, or a draft's body): the goals
// named by its "## " headings. Only what the goals rules here need is read:
// the titles and ids of the goals and the file's `period` and `checked_at`.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::decisions::goals {

struct Goal {
  std::string title;
  std::string id;  // title_slug of the title, or of an "- id:" line
  bool operator==(const Goal&) const = default;
};

struct GoalsFile {
  std::optional<std::string> period;
  std::optional<std::string> checked_at;
  std::vector<Goal> goals;
  bool operator==(const GoalsFile&) const = default;
};

// Goals are "## " headings of the body outside HTML comments ("# " headings
// and "###" lines are not goals).
GoalsFile read_goals_period(std::string_view text);

}  // namespace tessaly::decisions::goals
