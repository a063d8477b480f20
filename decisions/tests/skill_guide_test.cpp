// The app skill guide of each edition: the commands, files, keys, states and
// headings that agents run and read.
#include <gtest/gtest.h>

#include "decisions/src/skill_guide/app_skill_guide.h"

namespace tessaly::decisions::skill_guide {
namespace {

std::string guide(std::string_view id) {
  return app_skill_guide(*edition::find(id));
}

bool has(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

std::size_t count(const std::string& text, std::string_view part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(AppSkillGuide, EveryEditionSharesTheSteps) {
  for (const auto& e : edition::all()) {
    SCOPED_TRACE(std::string(e.id));
    const std::string g = app_skill_guide(e);
    EXPECT_TRUE(g.starts_with("# Using " + std::string(e.display_name) + " from this session\n"));
    const std::string app =
        std::string(e.display_name) + ".app/Contents/MacOS/" + std::string(e.id);
    EXPECT_TRUE(has(g, "/Applications/" + app));
    EXPECT_TRUE(has(g, "~/Applications/"));
    const std::string win =
        std::string(e.display_name) + "\\" + std::string(e.engine_name) + ".exe";
    EXPECT_TRUE(has(g, "%LOCALAPPDATA%\\Programs\\" + win));
    EXPECT_TRUE(has(g, "%LOCALAPPDATA%\\" + win));
    EXPECT_TRUE(has(g, std::string(download_page(e))));
    for (std::string_view part : {"\"$CLI\" --help",
                                  "grep",
                                  "Select-String",
                                  "\"$CLI\" tool <name> key=value",
                                  "\"$CLI\" tool list",
                                  "\"$CLI\" tool help <name>",
                                  ".tmp/args-<session>.json",
                                  "'@.tmp/args-<session>.json'",
                                  "\"$CLI\" app status",
                                  "`app_path`",
                                  "`running`",
                                  "`vault`",
                                  "`first_run`",
                                  "\"$CLI\" app start",
                                  "## 1. Find the app's command line",
                                  "## 2. Is the app running, and where is the vault?",
                                  "## 3. First run\n\n",
                                  "`first_run.state` in `app status`:",
                                  "`not_started`",
                                  "## 4. Hand the work to the app\n\n",
                                  "## 5. Where the work lives",
                                  "## 6. Say what changed and where to see it"}) {
      EXPECT_TRUE(has(g, part)) << part;
    }
    EXPECT_TRUE(has(g, "the folder `" + std::string(e.vault_folder) + "` in the home folder"));
  }
}

TEST(AppSkillGuide, FirstRunAndConsent) {
  const std::string quillon = guide("quillon");
  EXPECT_FALSE(has(quillon, "`waiting`"));
  EXPECT_FALSE(has(quillon, "`consent`"));
  EXPECT_TRUE(has(quillon, "`done`"));
  EXPECT_TRUE(has(quillon, "Quillon has no rounds."));
  EXPECT_FALSE(has(quillon, "trigger_dreamer"));

  for (const char* id :
       {"tessaly", "brevant", "ostrel", "pennrow", "tallowin", "corvath", "zembrel"}) {
    const std::string g = guide(id);
    EXPECT_TRUE(has(g, "`waiting`")) << id;
    EXPECT_TRUE(has(g, "`first_run.question`")) << id;
    EXPECT_TRUE(has(g, "`first_run.note`")) << id;
    EXPECT_TRUE(has(g, "\"$CLI\" app first-answer @.tmp/answer.md")) << id;
    EXPECT_TRUE(has(g, "`answered`")) << id;
    EXPECT_TRUE(has(g, "**Before any work: `consent` in `app status`.**")) << id;
    EXPECT_TRUE(has(g, "`pending`")) << id;
  }
}

TEST(AppSkillGuide, HandOverByEdition) {
  EXPECT_TRUE(has(guide("ostrel"), "the folder `AI` in the home folder"));

  const std::string pennrow = guide("pennrow");
  EXPECT_TRUE(has(pennrow, "{\"cadence\": \"money-round\", \"note\":"));
  EXPECT_FALSE(has(pennrow, "\"map\""));
  EXPECT_TRUE(has(pennrow, "send_dreamer_message"));
  EXPECT_TRUE(has(pennrow, "{\"text\": \"<what to add, in the person's words>\"}"));

  for (const char* id : {"tallowin", "corvath"}) {
    const std::string g = guide(id);
    EXPECT_TRUE(has(g, "{\"cadence\": \"growth-round\", \"map\": \"<map slug>\", \"note\":")) << id;
    EXPECT_TRUE(
        has(g, "{\"text\": \"<what to add, in the person's words>\", \"map\": \"<map slug>\"}"))
        << id;
    EXPECT_EQ(count(g, "\"map\": \"<map slug>\""), 2u) << id;
    EXPECT_TRUE(has(g, "A round that is already running for that map gets the note")) << id;
    EXPECT_TRUE(has(g, "\n   Each map has its own round")) << id;
    EXPECT_TRUE(has(g, "`Notes/tallowin/maps/`")) << id;
    EXPECT_TRUE(has(g, "\"$CLI\" tool round_status")) << id;
    EXPECT_TRUE(has(g, "`create_map` with `name`, `site` and `shared`")) << id;
  }
  for (const char* id : {"brevant", "ostrel", "zembrel"}) {
    EXPECT_TRUE(has(guide(id), "{\"cadence\": \"period-close\", \"note\":")) << id;
  }

  const std::string tessaly = guide("tessaly");
  EXPECT_TRUE(has(tessaly, "The skill that sent you here names the round."));
  EXPECT_TRUE(has(tessaly, "\"cadence\": \"<the round the skill names>\""));
  EXPECT_TRUE(has(tessaly, "\"$CLI\" tool trigger_dreamer '@.tmp/args-<session>.json'"));
  EXPECT_TRUE(has(tessaly, "`list_open_questions`"));
  EXPECT_TRUE(has(tessaly, "`answer_question`"));
  EXPECT_FALSE(has(tessaly, "send_dreamer_message"));
}

}  // namespace
}  // namespace tessaly::decisions::skill_guide
