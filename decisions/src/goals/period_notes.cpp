#include "decisions/src/goals/period_notes.h"

#include "core/src/text/white_space.h"
#include "decisions/src/cards/card_text.h"
#include "decisions/src/cards/spoken_answer.h"
#include "decisions/src/frontmatter/fields.h"

namespace tessaly::decisions::goals {
namespace {

constexpr std::string_view kGoalsGuide = R"(
# How goals work here

This note is for the agents of this team. The zembler (the person who runs the team) sets the goals of each period; a session never changes them on its own, and proposes a change only as a card. Each goal is one line that can be checked in production: can it be demoed, yes or no?

## Where the goals are

This period's goals are in `goals/<period>.md`, beside this note, named after the period: `2026-W48.md` for a week, `2026-S24.md` for a sprint, `2026-C08.md` for a cycle. The `length` above says which. The app shows the current period's file first.

## One goal

Each goal is a `## <goal>` heading with these lines under it:

- `- state:` one of `demoable`, `moving`, `blocked` or `not checked`. Never write `waiting`: the app shows that itself while a card names the goal.
- `- fact:` what is true today, in one line.
- `- next:` the one next step.
- `- who:` who takes it: `stream <name>`, `person <name>`, `you` (the zembler) or `nobody`.
- `- checked_at:` when you last looked.
- `- waits_on:` what it waits on, when it is blocked.
- `- id:` a short id, when the title is long.

## Every check

At every check, look at production for each goal and write its state, today's fact, the one next step, who takes it and `checked_at`. A goal you did not check is `not checked`, never `demoable`. When all are checked, set the file's own `checked_at`. A next step taken by `nobody` is a gap: send it to a stream, or ask about it on a card. Every card names its goal, as `goal: <id>` or `goal: none`.

## Themes, lights and the critical path

Goals can be grouped by theme: a `# Theme: <name>` heading with a `- measure:` line. At every check each goal gets `- light:` (`green`, `orange` or `red`), `- why:` and `- ready:`. A goal marked `- path: if blocked` is for when the critical path is blocked or done.

## Proof for the Friday demo

A demoable goal gets its proof: `- proof:` where it runs, `- show:` what to show, `- shot:` a screenshot relative to the vault, and `- step:` lines in order. Customer data stays out of screenshots.

## Chapters

Chapters live in the assignment's file, `goals/assignments/<slug>.md`, or in `goals/chapter.md` when there are no assignments: `## Chapter: <name>` with `- ends:` and `- pencil:` lines, inked lines (`- ink:` with `- fact:` and `- checked_at:` under it), cut lines (`- cut:` with `- why:`), and `## Next chapter: <name>` near the end.

## Standing goals

Goals that must keep holding go under `## Standing goals`, each with `- held_by:`, `- state: holds | broken`, `- fact:` and `- checked_at:`.

## The next period

Near the end of a period, draft the next one in `goals/drafts/<next period>.md`, one draft per assignment as `goals/drafts/<next period>-<assignment slug>.md`, with `period`, `assignment`, `drafted_at` and a one-line `summary` in its front matter, each goal with `- from:` and `- because:` lines, and what you left out under `# Left out` as `- <goal>: <why>`. The app asks the zembler *Use this plan?*, and on *Use it* writes the goals into the next period's file.

## Held up outside the team

A goal held up outside the team carries `- outside:` (who holds it up), `- chases:` (who chases them) and `- since:` (since when). Co-owners go on `- with:`.

## Sources

The sources the zembler named are in `goals/sources.md`. A card raised from one says `source: <source name> · <file>`. Nothing is sent to a chat or meeting tool without the zembler's yes to that exact text.

## The check

The coordinator's check runs on the app's clock: `goals/check.md` says when, and `goals/check-pass.md` says what a check does. Every check, a quiet one too, is one line in `goals/check-log.md`. Do not set a loop of your own for it.
)";

constexpr std::string_view kCheckExplanation = R"(
# When the check runs

Zembrel's clock types the check into the coordinator's tab when that tab is idle, and starts the tab when it is not running. The times are kept by the app and survive restarts.

- `every`: minutes between checks in working hours. Those checks start at 7 minutes past the hour, off the full and half hour.
- `full_every`: a full check runs at most this often; the checks between read only the zembler's answers.
- `night_every`: minutes between checks at night and, with `weekends: night`, at weekends.
- `day`: working hours, Monday to Friday, as `08:00-19:00`.
- `weekends`: `night` makes weekends follow the night pace.
- `coordinator`: the name of the coordinator's session tab that the clock types the check into.
- `off`: `true` stops the clock, and this week says *Checks are off*.
- `runs_on`: the computer whose clock runs the check; the app writes it the first time it sends one.

What a check does is in `check-pass.md`, kept apart from this note so that changing one never resets the other. Every check the coordinator ran is a line in `check-log.md`.
)";

constexpr std::uint32_t kMinMinutes = 5;

}  // namespace

PeriodKind read_goal_period_length(std::optional<std::string_view> note) {
  if (!note) return PeriodKind::Week;
  auto length = frontmatter::frontmatter_field(*note, "length");
  if (!length) return PeriodKind::Week;
  return parse_goal_period_kind(*length).value_or(PeriodKind::Week);
}

std::string_view goals_guide() {
  return kGoalsGuide;
}

std::string set_goal_period_length(std::optional<std::string_view> note, PeriodKind kind) {
  const std::string word(period_word(kind));
  if (note) {
    if (auto set = frontmatter::set_frontmatter_fields(*note, {{"length", word}})) return *set;
  }
  return "---\nlength: " + word + "\n---\n" + std::string(kGoalsGuide);
}

CheckMinutes check_minutes(std::string_view note, std::string_view key, std::uint32_t bound) {
  auto value = frontmatter::frontmatter_field(note, key);
  if (!value) return {false, bound};
  std::string_view v = text::trim_white_space(*value);
  while (v.ends_with("min")) v.remove_suffix(3);
  auto minutes = cards::parse_card_number(v);
  if (!minutes) return {false, bound};
  return {true, std::max(kMinMinutes, std::min(*minutes, bound))};
}

std::string default_check_schedule() {
  return "---\nevery: 20\nfull_every: 60\nnight_every: 120\nday: 08:00-19:00\nweekends: "
         "night\ncoordinator: coordinator\noff: false\n---\n" +
         std::string(kCheckExplanation);
}

std::string write_check_schedule(std::optional<std::string_view> note,
                                 const std::vector<std::pair<std::string, std::string>>& settings) {
  std::vector<std::pair<std::string, std::string>> fields;
  for (const auto& [key, value] : settings)
    fields.emplace_back(key, cards::card_field_value(value));
  const std::string start = note ? std::string(*note) : default_check_schedule();
  if (auto set = frontmatter::set_frontmatter_fields(start, fields)) return *set;
  if (auto set = frontmatter::set_frontmatter_fields(default_check_schedule(), fields)) return *set;
  return start;
}

}  // namespace tessaly::decisions::goals
