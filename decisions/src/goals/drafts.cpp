#include "decisions/src/goals/drafts.h"

#include "core/src/text/letter_case.h"
#include "core/src/text/white_space.h"
#include "decisions/src/frontmatter/fields.h"
#include "decisions/src/goals/note_text.h"

namespace tessaly::decisions::goals {
namespace {

using text::trim_white_space;

bool opens_left_out(std::string_view heading_text) {
  const std::string h = text::ascii_lower(trim_white_space(heading_text));
  return h.starts_with("left out") || h.starts_with("leave out") || h.starts_with("dropped");
}

}  // namespace

std::optional<std::string> draft_field(std::string_view text, std::string_view key) {
  auto value = frontmatter::frontmatter_field(text, key);
  if (!value) return std::nullopt;
  std::string_view v = trim_white_space(*value);
  if (v.empty()) return std::nullopt;
  return std::string(v);
}

GoalsDraft parse_goals_draft(std::string_view name, std::string_view raw) {
  const std::string text = plain_note_text(raw);
  GoalsDraft draft;
  draft.name = std::string(name);
  auto split = frontmatter::split_frontmatter(text);
  std::string_view body = split ? std::string_view(split->body) : std::string_view(text);

  bool in_left_out = false;
  std::size_t pos = 0;
  while (pos < body.size()) {
    auto nl = body.find('\n', pos);
    std::string_view raw_line = body.substr(pos, nl == std::string_view::npos ? nl : nl - pos);
    pos = nl == std::string_view::npos ? body.size() : nl + 1;
    std::string_view line = trim_white_space(raw_line);
    if (line.empty()) {
      if (!in_left_out) draft.text += std::string(raw_line) + "\n";
      continue;
    }
    if (line.starts_with('#') && !line.starts_with("##")) {
      if (opens_left_out(line.substr(1))) {
        in_left_out = true;
        continue;
      }
      in_left_out = false;
      draft.text += std::string(raw_line) + "\n";
      continue;
    }
    if (!in_left_out) {
      draft.text += std::string(raw_line) + "\n";
      continue;
    }
    if (line.starts_with("- ") || line.starts_with("* ")) {
      std::string_view rest = line.substr(2);
      auto colon = rest.find(':');
      std::string_view why = colon == std::string_view::npos
                                 ? std::string_view()
                                 : trim_white_space(rest.substr(colon + 1));
      if (!why.empty()) {
        draft.left_out.emplace_back(std::string(trim_white_space(rest.substr(0, colon))),
                                    std::string(why));
      } else {
        // "goal:" with nothing after the colon names the goal alone.
        draft.left_out.emplace_back(std::string(trim_white_space(rest.substr(0, colon))),
                                    std::nullopt);
      }
    }
  }
  draft.goals = read_goals_period(draft.text);
  draft.period = draft_field(text, "period");
  draft.assignment = draft_field(text, "assignment");
  draft.drafted_at = draft_field(text, "drafted_at");
  draft.summary = draft_field(text, "summary");
  draft.used_at = draft_field(text, "used_at");
  return draft;
}

std::vector<const GoalsDraft*> unused_drafts_for_period(const std::vector<GoalsDraft>& drafts,
                                                        const GoalsPeriodState& state) {
  const auto label = current_period_label(state.date, state.kind);
  std::vector<const GoalsDraft*> out;
  for (const auto& d : drafts) {
    if (d.used_at || d.goals.goals.empty() || !d.period) continue;
    if ((label && *d.period == *label) || *d.period == state.label) out.push_back(&d);
  }
  return out;
}

}  // namespace tessaly::decisions::goals
