#include "decisions/src/skill_guide/app_skill_guide.h"

#include <fmt/format.h>

namespace tessaly::decisions::skill_guide {
namespace {

// How an edition's work reaches the app.
enum class HandOver { SkillNamesRound, NoRounds, Round, RoundPerMap };

struct EditionGuide {
  std::string_view id;
  HandOver hand_over;
  std::string_view cadence;  // for Round and RoundPerMap
  std::string_view download_page;
};

constexpr EditionGuide kGuides[] = {
    {"tessaly", HandOver::SkillNamesRound, "", "https://ombrevale.com/tessaly/download"},
    {"quillon", HandOver::NoRounds, "", "https://ombrevale.com/quillon/download"},
    {"brevant", HandOver::Round, "period-close", "https://ombrevale.com/brevant/download"},
    {"ostrel", HandOver::Round, "period-close", "https://ombrevale.com/ostrel/download"},
    {"pennrow", HandOver::Round, "money-round", "https://ombrevale.com/pennrow/download"},
    {"tallowin", HandOver::RoundPerMap, "growth-round", "https://ombrevale.com/tallowin/download"},
    {"corvath", HandOver::RoundPerMap, "growth-round", "https://ombrevale.com/corvath/download"},
    {"zembrel", HandOver::Round, "period-close", "https://ombrevale.com/zembrel/download"},
};

const EditionGuide& guide_of(const edition::Edition& edition) {
  for (const auto& g : kGuides) {
    if (g.id == edition.id) return g;
  }
  return kGuides[0];
}

// Sections 1 to 3; fmt arguments: display name, macOS command, Windows
// command, default vault folder, download page.
constexpr std::string_view kHead = R"(# Using {0} from this session

Every skill for {0} starts here. These are the steps all of Nomarin's apps share; the skill that sent you here says what to do with them.

## 1. Find the app's command line

Below, `$CLI` is the app's command.

- macOS: `/Applications/{0}.app/Contents/MacOS/{1}`, or the same under `~/Applications/` (`~/Applications/{0}.app/Contents/MacOS/{1}`). In a session that the app itself started, `{1}` is already on the PATH.
- Windows: `%LOCALAPPDATA%\Programs\{0}\{2}`, or, for an install made before October 2026, `%LOCALAPPDATA%\{0}\{2}`.

When neither exists, {0} is not installed. Say so and give the download page, {4}; never install it yourself.

Check the version before anything else. `"$CLI" --help` works on every version and must list an `app` line:

- macOS: `"$CLI" --help | grep -E '^[[:space:]]+app[[:space:]]'`
- Windows: `& "$CLI" --help | Select-String -Pattern '^\s+app\s'`

When there is no such line, the installed app is older than this skill: ask the person to update it, and run neither `app` nor `tool`. On an older version they open the app's window instead of answering.

Tools run as `"$CLI" tool <name> key=value …`. `"$CLI" tool list` lists them and `"$CLI" tool help <name>` explains one. Anything with prose goes as one JSON object in `.tmp/args-<session>.json`, written with your Write tool; `<session>` is a name of this session's own, since sessions share the vault's `.tmp/` folder. Run it as `"$CLI" tool <name> '@.tmp/args-<session>.json'`, in quotes, because PowerShell reads a bare `@` as splatting. The shell check refuses inline JSON, a heredoc of JSON and a `$` in double quotes.

## 2. Is the app running, and where is the vault?

`"$CLI" app status` prints JSON with `app_path`, `running` (a daemon serves this vault), `vault` (by default the folder `{3}` in the home folder) and `first_run`. Run every other command from the vault folder. When `running` is false and the task needs the app, run `"$CLI" app start`: it opens the app the way a person does and waits for it for up to two minutes.

## 3. First run

)";

constexpr std::string_view kFirstRunWindowOnly = R"(`first_run.state` in `app status`:

- `not_started`: first run happens in the app's window, with permissions and a short check, and asks nothing you can answer. Run `"$CLI" app start`, tell the person what the window asks for, and go on with what does not need it.
- `done`: first run is behind them; go on to step 4.

)";

constexpr std::string_view kFirstRunWithQuestion = R"(`first_run.state` in `app status`:

- `not_started`: run `"$CLI" app start`. The app begins first run and shows its first question; then run `"$CLI" app status` again.
- `waiting`: the first question is showing. Ask the person that question in its own words, `first_run.question`, with `first_run.note` as what the app says around it. You may suggest an answer from what this session can see, but the answer is the person's. Write it to `.tmp/answer.md` and run `"$CLI" app first-answer @.tmp/answer.md`; the app takes it as if it were typed in its window and starts its first work.
- `answered`: go on to step 4.

**Before any work: `consent` in `app status`.** `pending` means the person has not yet answered the app's card that says what an agent working as them can do. Nothing starts until they do: every round and every note is refused. Tell them to open the app and answer that card (it shows during first run), then run `"$CLI" app status` again. Never answer it for them. `answered` means go on.

)";

constexpr std::string_view kHandOverHeading = "## 4. Hand the work to the app\n\n";

constexpr std::string_view kHandOverSkillNamesRound =
    R"(The work runs in the app's own sessions, so it shows in the app and keeps the vault's rules. The skill that sent you here names the round. Write a JSON object with `cadence` (that round) and `note` (the person's request in their own words) to your arguments file:

```json
{"cadence": "<the round the skill names>", "note": "<the request, in the person's words>"}
```

and run `"$CLI" tool trigger_dreamer '@.tmp/args-<session>.json'`.

Questions come back as cards that the person answers in the app. Point them there. Take a card yourself (`list_open_questions`, then `answer_question` with their words, never your own) only when they ask you to.

)";

constexpr std::string_view kHandOverNoRounds =
    "{0} has no rounds. The work is the command that the skill names; it runs and shows in the "
    "app. Do not do the work another way in this session.\n\n";

// fmt arguments: cadence, map member of the first example, " for that map",
// the per-map paragraph, map member of the second example.
constexpr std::string_view kHandOverRound =
    R"(The work runs in the app's own sessions: it shows in the app, keeps the vault's rules and can be continued there. Ask first; if the person would rather not use the app, help in the conversation as usual.

1. Write a JSON object with `cadence`{1}, and `note` (the person's request in their own words, with whatever this conversation knows that the work needs: links, file paths, where the team keeps its work) to your arguments file:

   ```json
   {{"cadence": "{0}"{5}, "note": "<the request, in the person's words>"}}
   ```

   Then run `"$CLI" tool trigger_dreamer '@.tmp/args-<session>.json'`. A round that is already running{2} gets the note; otherwise a round starts with it. The answer says which happened; an error means the note did not arrive.{3}
2. The round asks its questions as cards, which the person answers in the app (or its phone companion). Say that a card is waiting there and do not repeat it, or the person answers the same card twice. Only when they ask, read a card with `list_open_questions` and pass on their words with `answer_question`; never answer for them.
3. Anything more for the running round goes through `send_dreamer_message` with a JSON object holding `text`{4}:

   ```json
   {{"text": "<what to add, in the person's words>"{6}}}
   ```

)";

constexpr std::string_view kPerMapParagraph =
    "\n\n   Each map has its own round, and a note never goes into another map's. A map is its "
    "folder under `Notes/tallowin/maps/`; `\"$CLI\" tool round_status` lists the running rounds "
    "and their maps. For a product that has no map yet, first run `create_map` with `name`, "
    "`site` and `shared` (`shared` is where the team keeps its work, when you know it); it "
    "answers with the new map's slug.";

constexpr std::string_view kClosing = R"(## 5. Where the work lives

When the conversation shows where the person or their team keeps its work (a shared drive folder, a repo, a drafts folder), say so in the note: the app works from that place.

## 6. Say what changed and where to see it

Tell the person what the app did and where to look in the app. Never say that nothing leaves the computer: what you read goes to their AI provider, under its terms.
)";

}  // namespace

std::string_view download_page(const edition::Edition& edition) {
  return guide_of(edition).download_page;
}

std::string app_skill_guide(const edition::Edition& edition) {
  const EditionGuide& g = guide_of(edition);
  const std::string windows_command = std::string(edition.engine_name) + ".exe";
  std::string out = fmt::format(fmt::runtime(kHead), edition.display_name, edition.id,
                                windows_command, edition.vault_folder, g.download_page);
  out += g.hand_over == HandOver::NoRounds ? kFirstRunWindowOnly : kFirstRunWithQuestion;
  out += kHandOverHeading;
  switch (g.hand_over) {
    case HandOver::SkillNamesRound:
      out += kHandOverSkillNamesRound;
      break;
    case HandOver::NoRounds:
      out += fmt::format(fmt::runtime(kHandOverNoRounds), edition.display_name);
      break;
    case HandOver::Round:
    case HandOver::RoundPerMap: {
      const bool per_map = g.hand_over == HandOver::RoundPerMap;
      out += fmt::format(
          fmt::runtime(kHandOverRound), g.cadence,
          per_map ? " (that is `" + std::string(g.cadence) + "`), then `map` (the map's slug)"
                  : " (that is `" + std::string(g.cadence) + "`)",
          per_map ? " for that map" : "", per_map ? kPerMapParagraph : "",
          per_map ? " and then `map`" : "", per_map ? ", \"map\": \"<map slug>\"" : "",
          per_map ? ", \"map\": \"<map slug>\"" : "");
      break;
    }
  }
  out += kClosing;
  return out;
}

}  // namespace tessaly::decisions::skill_guide
