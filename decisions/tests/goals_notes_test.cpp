// The Zembrel edition's goals notes: period length and check schedule,
// the sources note, and drafts of the next period's goals.
#include <gtest/gtest.h>

#include <variant>

#include "decisions/src/goals/drafts.h"
#include "decisions/src/goals/period_notes.h"
#include "decisions/src/goals/sources.h"

namespace tessaly::decisions::goals {
namespace {

TEST(GoalPeriods, LabelsOfADay) {
  const std::tuple<const char*, PeriodKind, std::optional<std::string>> rows[] = {
      {"2026-11-25", PeriodKind::Week, "2026-W48"},  {"2026-11-25", PeriodKind::Sprint, "2026-S24"},
      {"2026-11-25", PeriodKind::Cycle, "2026-C08"}, {"2024-12-30", PeriodKind::Week, "2025-W01"},
      {"2021-01-03", PeriodKind::Week, "2020-W53"},  {"2020-12-31", PeriodKind::Sprint, "2020-S27"},
      {"2026-12-31", PeriodKind::Cycle, "2026-C09"}, {"2026-02-30", PeriodKind::Week, std::nullopt},
      {"26-11-25", PeriodKind::Week, std::nullopt},  {"soon", PeriodKind::Week, std::nullopt},
  };
  for (const auto& [date, kind, label] : rows) {
    EXPECT_EQ(current_period_label(date, kind), label) << date << " " << period_word(kind);
  }
  EXPECT_EQ(title_slug("--Ärger im Büro--"), "ärger-im-büro");
  EXPECT_EQ(title_slug("Ship the beta: version 2 — for EU!"), "ship-the-beta-version-2-for-eu");
  EXPECT_EQ(title_slug("?!"), "");
}

TEST(GoalsPeriodNote, ReadsAndSetsTheLength) {
  EXPECT_EQ(read_goal_period_length(std::nullopt), PeriodKind::Week);
  EXPECT_EQ(read_goal_period_length("---\nlength: Sprint\n---\n"), PeriodKind::Sprint);
  EXPECT_EQ(read_goal_period_length("---\nlength:  cycle \n---\n"), PeriodKind::Cycle);
  EXPECT_EQ(read_goal_period_length("---\nlength: fortnight\n---\n"), PeriodKind::Week);
  EXPECT_EQ(read_goal_period_length("---\ntitle: x\n---\n"), PeriodKind::Week);
  EXPECT_EQ(parse_goal_period_kind("weeks"), std::nullopt);

  EXPECT_EQ(
      set_goal_period_length("---\nlength: week\nowner: z\n---\nMy notes\n", PeriodKind::Cycle),
      "---\nlength: cycle\nowner: z\n---\nMy notes\n");
  const std::string fresh = set_goal_period_length("no front matter", PeriodKind::Sprint);
  EXPECT_TRUE(fresh.starts_with("---\nlength: sprint\n---\n\n# How goals work here\n")) << fresh;
  EXPECT_EQ(fresh.find("no front matter"), std::string::npos);
  EXPECT_EQ(set_goal_period_length(std::nullopt, PeriodKind::Week),
            "---\nlength: week\n---\n" + std::string(goals_guide()));
  for (std::string_view part : {"`goals/<period>.md`",
                                "`2026-W48.md`",
                                "`2026-S24.md`",
                                "`2026-C08.md`",
                                "`- state:`",
                                "`demoable`",
                                "`moving`",
                                "`blocked`",
                                "`not checked`",
                                "`waiting`",
                                "`stream <name>`",
                                "`person <name>`",
                                "`nobody`",
                                "`- checked_at:`",
                                "`- waits_on:`",
                                "`- id:`",
                                "`goal: <id>`",
                                "`goal: none`",
                                "`# Theme: <name>`",
                                "`- measure:`",
                                "`- light:`",
                                "`- path: if blocked`",
                                "`- proof:`",
                                "`- show:`",
                                "`- shot:`",
                                "`- step:`",
                                "`goals/assignments/<slug>.md`",
                                "`goals/chapter.md`",
                                "`## Chapter: <name>`",
                                "`- ink:`",
                                "`- cut:`",
                                "`## Next chapter: <name>`",
                                "`## Standing goals`",
                                "`- held_by:`",
                                "`- state: holds | broken`",
                                "`goals/drafts/<next period>.md`",
                                "`goals/drafts/<next period>-<assignment slug>.md`",
                                "*Use this plan?*",
                                "*Use it*",
                                "`- outside:`",
                                "`- chases:`",
                                "`- since:`",
                                "`- with:`",
                                "`goals/sources.md`",
                                "`source: <source name> · <file>`",
                                "`goals/check.md`",
                                "`goals/check-pass.md`",
                                "`goals/check-log.md`"}) {
    EXPECT_NE(goals_guide().find(part), std::string_view::npos) << part;
  }
}

TEST(GoalsCheckNote, MinutesSettings) {
  const std::tuple<const char*, std::uint32_t, CheckMinutes> rows[] = {
      {"every: 15 min", 240, {true, 15}},   {"every: 15min", 240, {true, 15}},
      {"every: 15", 240, {true, 15}},       {"every: 3", 240, {true, 5}},
      {"every: 500", 240, {true, 240}},     {"every: twenty", 240, {false, 240}},
      {"other: 1", 60, {false, 60}},        {"every: \"+30\"", 240, {true, 30}},
      {"every: 15minmin", 240, {true, 15}},
  };
  for (const auto& [line, bound, want] : rows) {
    EXPECT_EQ(check_minutes("---\n" + std::string(line) + "\n---\n", "every", bound), want) << line;
  }
}

TEST(GoalsCheckNote, WritesTheSchedule) {
  const std::string def = default_check_schedule();
  EXPECT_TRUE(
      def.starts_with("---\nevery: 20\nfull_every: 60\nnight_every: 120\nday: "
                      "08:00-19:00\nweekends: night\ncoordinator: coordinator\noff: "
                      "false\n---\n\n# When the check runs\n"))
      << def;
  for (std::string_view part :
       {"`runs_on`", "`check-pass.md`", "`check-log.md`", "*Checks are off*"}) {
    EXPECT_NE(def.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(write_check_schedule("---\nevery: 15\n---\nnotes\n", {{"off", "true"}}),
            "---\nevery: 15\noff: true\n---\nnotes\n");
  EXPECT_EQ(write_check_schedule("front matter deleted", {{"off", "true"}}),
            write_check_schedule(std::nullopt, {{"off", "true"}}));
  EXPECT_NE(write_check_schedule(std::nullopt, {{"off", "true"}}).find("\noff: true\n"),
            std::string::npos);
  // A value from outside stays one value.
  auto odd = write_check_schedule(std::nullopt, {{"coordinator", "tab\noff: true"}});
  EXPECT_NE(odd.find("coordinator: \"tab\\noff: true\"\n"), std::string::npos) << odd;
  EXPECT_NE(odd.find("\noff: false\n"), std::string::npos);
}

TEST(GoalsSources, ReadsTheNote) {
  const std::string note =
      "\xEF\xBB\xBF---\nrecord: sources\n---\r\n# Sources\r\n- path: before any heading\r\n"
      "## Team chat\r\n- kind: Slack\r\n- path: 'C:/drops/chat'\r\n- assignment: Acme\r\n"
      "## Team chat\r\n- PATH: /srv/chat2\r\n"
      "## Only a kind\r\n- kind: chat\r\n"
      "## ?!\r\n- folder: \"/srv/x\"\r\n- kind: email\r\n"
      "## Quote\r\n- path: '\r\n"
      "## Loose\r\n-path: /nope\r\n- path /nope\r\n"
      "<!--\r\n## Hidden\r\n- path: /hidden\r\n-->\r\n"
      "<!-- ## Also hidden -->\r\n";
  const std::vector<GoalSource> want = {
      {"team-chat", "Team chat", "C:/drops/chat", "Acme", SourceKind::Chat},
      {"team-chat-2", "Team chat", "/srv/chat2", std::nullopt, SourceKind::Meetings},
      {"source", "?!", "/srv/x", std::nullopt, SourceKind::Meetings},
      {"quote", "Quote", "'", std::nullopt, SourceKind::Meetings},
  };
  EXPECT_EQ(parse_goal_sources(note), want);
  EXPECT_EQ(team_source_kind(" MEETING TRANSCRIPTS "), SourceKind::Meetings);
  EXPECT_EQ(team_source_kind("Teams"), SourceKind::Chat);
  EXPECT_EQ(team_source_kind("email"), std::nullopt);
}

TEST(GoalsSources, RemovesTheSectionReadAsTheSource) {
  const std::string note =
      "---\nrecord: sources\n---\n# Sources\n\nIntro.\n\n## Team chat\n- path: /a\n\n"
      "## Team chat\n- path: /b\n- kind: chat\n\n## Meetings\n- path: /m\n\n\n";
  EXPECT_EQ(remove_goal_source(note, "team-chat-2"),
            "---\nrecord: sources\n---\n# Sources\n\nIntro.\n\n## Team chat\n- path: /a\n\n"
            "## Meetings\n- path: /m\n");
  EXPECT_EQ(remove_goal_source(note, "meetings"),
            "---\nrecord: sources\n---\n# Sources\n\nIntro.\n\n## Team chat\n- path: /a\n\n"
            "## Team chat\n- path: /b\n- kind: chat\n");
  EXPECT_EQ(remove_goal_source(note, "nope"), std::nullopt);

  std::string crlf = note;
  for (std::size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2)) {
    crlf.insert(at, "\r");
  }
  EXPECT_EQ(remove_goal_source(crlf, "team-chat-2"), remove_goal_source(note, "team-chat-2"));
}

TEST(GoalsSources, CountsOnlyHeadingsThatWereReadAsSources) {
  // A commented heading and a section without a path share the title; the
  // source's own section is the one removed.
  const std::string note =
      "# Sources\n<!--\n## Team chat\n- path: /old\n-->\n## Team chat\n- kind: chat\n\n"
      "## Team chat\n- path: /real\n\n## Other\n- path: /o\n";
  ASSERT_EQ(parse_goal_sources(note).size(), 2u);
  EXPECT_EQ(parse_goal_sources(note)[0].path, "/real");
  EXPECT_EQ(remove_goal_source(note, "team-chat"),
            "# Sources\n<!--\n## Team chat\n- path: /old\n-->\n## Team chat\n- kind: chat\n\n"
            "## Other\n- path: /o\n");
}

const char* const kDraft =
    "---\nperiod: 2026-W49\nassignment: Acme\ndrafted_at: 2026-11-27\nsummary:  Ship it \n---\n"
    "# Goals\n\n## Ship the beta\n- from: carried\n- because: half done\n\n"
    "# Left out for now, sadly\n- Docs: no time\n* Launch video\n- Blog:\nplain line\n\n"
    "## Still left out\n# Next\nkept line\n";

std::string added(const std::optional<std::string>& current, bool chat, std::string_view folder,
                  const std::optional<std::string>& slug = std::nullopt) {
  auto r = add_source_section(current, chat, folder, slug);
  if (auto* refusal = std::get_if<SourceRefusal>(&r)) return "refused: " + refusal->message;
  return std::get<std::string>(r);
}

TEST(SourcesNote, FirstSourceStartsFromTheStarterNote) {
  const std::string text = added(std::nullopt, false, "~/Transcripts", "acme");
  EXPECT_TRUE(text.starts_with("---\nrecord: sources\n---\n# Sources")) << text;
  EXPECT_TRUE(
      text.ends_with("-->\n\n## Meeting transcripts\n- kind: meetings\n"
                     "- folder: ~/Transcripts\n- assignment: acme\n"))
      << text;
  // The example inside the starter's comment is no source of its own.
  const auto sources = parse_goal_sources(text);
  ASSERT_EQ(sources.size(), 1u);
  EXPECT_EQ(sources[0].path, "~/Transcripts");
  EXPECT_EQ(sources[0].assignment, "acme");
  EXPECT_EQ(added(std::string(" \n"), true, "/x"), added(std::nullopt, true, "/x"));
}

TEST(SourcesNote, KeepsTheNoteAndNumbersRepeatedNames) {
  const std::string note =
      "---\nrecord: sources\n---\n# Sources\nMy words stay.\n\n## team CHAT\n- kind: chat\n"
      "- folder: /a\n\n## Team chat 2\n- kind: chat\n- folder: /b\n  \n\n";
  EXPECT_EQ(added(note, true, "/c", " "),
            "---\nrecord: sources\n---\n# Sources\nMy words stay.\n\n## team CHAT\n- kind: chat\n"
            "- folder: /a\n\n## Team chat 2\n- kind: chat\n- folder: /b\n\n"
            "## Team chat 3\n- kind: chat\n- folder: /c\n");
  EXPECT_TRUE(added(note, false, "/c")
                  .ends_with("/b\n\n## Meeting transcripts\n"
                             "- kind: meetings\n- folder: /c\n"));
}

TEST(SourcesNote, Refusals) {
  const std::string note = "# Sources\n\n## Chat\n- kind: chat\n- folder: ~/exports/\n";
  const struct {
    const char* folder;
    std::optional<std::string> slug;
    const char* said;
  } rows[] = {
      {"   ", std::nullopt, "refused: Pick a folder."},
      {"~/exports", std::nullopt, "refused: That folder is a source already."},
      {"~/exports//", std::nullopt, "refused: That folder is a source already."},
      {"~/x\n## Evil\n- folder: /etc", std::nullopt, "refused: That folder name holds a line"},
      {"~/x", "acme\n- folder: /etc", "refused: That folder name holds a line"},
  };
  for (const auto& r : rows) {
    EXPECT_TRUE(added(note, true, r.folder, r.slug).starts_with(r.said)) << r.folder;
  }
}

TEST(GoalsDrafts, ReadsADraft) {
  GoalsDraft d = parse_goals_draft("2026-W49-acme.md", kDraft);
  EXPECT_EQ(d.name, "2026-W49-acme.md");
  EXPECT_EQ(
      d.text,
      "# Goals\n\n## Ship the beta\n- from: carried\n- because: half done\n\n# Next\nkept line\n");
  using L = std::vector<std::pair<std::string, std::optional<std::string>>>;
  EXPECT_EQ(d.left_out,
            (L{{"Docs", "no time"}, {"Launch video", std::nullopt}, {"Blog", std::nullopt}}));
  ASSERT_EQ(d.goals.goals.size(), 1u);
  EXPECT_EQ(d.goals.goals[0].title, "Ship the beta");
  EXPECT_EQ(d.period, "2026-W49");
  EXPECT_EQ(d.assignment, "Acme");
  EXPECT_EQ(d.summary, "Ship it");
  EXPECT_EQ(d.used_at, std::nullopt);

  std::string crlf;
  for (const char* p = kDraft; *p; ++p) {
    if (*p == '\n') crlf += '\r';
    crlf += *p;
  }
  GoalsDraft c = parse_goals_draft("x", crlf);
  EXPECT_EQ(c.text, d.text);
  EXPECT_EQ(c.left_out, d.left_out);

  GoalsDraft dropped = parse_goals_draft("x", "# DROPPED\n- a: b\n## left out\n- c\n");
  EXPECT_EQ(dropped.left_out.size(), 2u);  // a "##" heading does not end the section
  EXPECT_EQ(dropped.text, "");
  GoalsDraft deeper = parse_goals_draft("x", "## Left out\n- a: b\n");
  EXPECT_EQ(deeper.left_out.size(), 0u);
  EXPECT_EQ(deeper.text, "## Left out\n- a: b\n");
}

TEST(GoalsDrafts, PicksTheDraftsWaitingForAPeriod) {
  std::vector<GoalsDraft> drafts = {
      parse_goals_draft("a", "---\nperiod: 2026-W48\n---\n## Goal\n"),
      parse_goals_draft("used", "---\nperiod: 2026-W48\nused_at: 2026-11-24\n---\n## Goal\n"),
      parse_goals_draft("empty", "---\nperiod: 2026-W48\n---\nno goals\n"),
      parse_goals_draft("no period", "---\ntitle: x\n---\n## Goal\n"),
      parse_goals_draft("other", "---\nperiod: 2026-W47\n---\n## Goal\n"),
      parse_goals_draft("label", "---\nperiod: next\n---\n## Goal\n"),
  };
  auto waiting = unused_drafts_for_period(drafts, {"next", "2026-11-25", PeriodKind::Week});
  ASSERT_EQ(waiting.size(), 2u);
  EXPECT_EQ(waiting[0]->name, "a");
  EXPECT_EQ(waiting[1]->name, "label");
  auto by_label = unused_drafts_for_period(drafts, {"2026-W47", "not a date", PeriodKind::Week});
  ASSERT_EQ(by_label.size(), 1u);
  EXPECT_EQ(by_label[0]->name, "other");
}

}  // namespace
}  // namespace tessaly::decisions::goals
