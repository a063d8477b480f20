// Look-ups over question cards and people lists: closed and answered cards,
// the reply for the agent that asked, people named in texts and file names,
// and the people of a story for a reviewed folder.
#include "core-lib/src/cards/card_lookups.h"

#include <gtest/gtest.h>

#include "core-lib/src/cards/people_lookups.h"
#include "test_support.h"

namespace tessaly::cards {
namespace {

namespace stdfs = std::filesystem;
using testing::TempDir;
using testing::write_file;

TEST(CardLookups, ClosedSignature) {
  TempDir dir;
  const std::pair<std::string, std::optional<std::string>> rows[] = {
      {"---\nslug: q-1\nanswered_at: \"\"\ndismissed_at: 2026-03-07T10:00:00Z\n---\n",
       "q-1@2026-03-07T10:00:00Z"},
      {"---\nslug: q-1\nanswered_at: 2026-03-08\ndismissed_at: x\n---\n", "q-1@2026-03-08"},
      {"---\nslug: q-1\n---\n", "q-1@"},
      {"---\nslug: q-1\ndismissed_at: \"\"\n---\n", "q-1@"},
      {"---\nslug: q-1\nanswered_at: 5\n---\n", "q-1@"},
      {"---\nstatus: answered\n---\n", std::nullopt},
      {"---\nslug: \"\"\n---\n", std::nullopt},
      {"---\nslug: 12\n---\n", std::nullopt},
      {"---\nslug: [unclosed\n---\n", std::nullopt},
      {"no front matter", std::nullopt},
  };
  for (const auto& [text, signature] : rows) {
    write_file(dir / "card.md", text);
    EXPECT_EQ(question_closed_signature(dir / "card.md"), signature) << text;
  }
  EXPECT_EQ(question_closed_signature(dir / "missing.md"), std::nullopt);
}

TEST(CardLookups, AnsweredMessage) {
  TempDir dir;
  const auto card = dir / "Registry/life/questions/q.md";
  write_file(card,
             "---\nslug: q\nstatus: answered\nquestion: \"Which bank?\"\nanswer: Nordea\n---\n");
  EXPECT_EQ(answered_question_message(card),
            "[Answer received from the user] You asked: \"Which bank?\" \u2014 they answered: "
            "\"Nordea\". Continue the workflow using this answer (update the live UI as you go). "
            "Tell them the OUTCOME, not your intention: if something they asked for could not be "
            "done, say so on a new question card. A failure written only to a log file is never "
            "seen, and \"I'm sending it now\" with nothing after it reads as done.");

  CardReplies replies;
  replies.card_off_labels = [](std::string_view text) -> std::optional<std::string> {
    return text.find("off_reasons") != std::string_view::npos ? std::optional<std::string>("off")
                                                              : std::nullopt;
  };
  EXPECT_TRUE(answered_question_message(card, replies)->starts_with("[Answer received"));
  replies.guard_card_reply = [&](const stdfs::path& p) -> std::optional<std::string> {
    return p == card ? std::optional<std::string>("guard") : std::nullopt;
  };
  EXPECT_EQ(answered_question_message(card, replies), "guard");

  write_file(card, "---\nstatus: answered\nanswer: x\noff_reasons: broken\n---\n");
  replies.guard_card_reply = nullptr;
  EXPECT_EQ(answered_question_message(card, replies), "off");

  for (const char* text :
       {"---\nstatus: Answered\nanswer: x\n---\n", "---\nstatus: answered\nanswer: \"\"\n---\n",
        "---\nstatus: answered\n---\n", "---\nstatus: open\nanswer: x\n---\n"}) {
    write_file(card, text);
    EXPECT_EQ(answered_question_message(card), std::nullopt) << text;
  }
  std::string long_question(200, 'q');
  write_file(card, "---\nstatus: answered\nquestion: " + long_question + "\nanswer: a\n---\n");
  EXPECT_NE(answered_question_message(card)->find("\"" + std::string(140, 'q') + "\" \u2014"),
            std::string::npos);
}

const std::vector<PeopleEntry> kPeople = {
    {"Anna", "", "family", true},
    {"Anna Berg", "", "", false},
    {"Bo", "Bosse", "friends", false},
    {"Åsa", "Mormor Åsa", "family", false},
};

TEST(PeopleLookups, NamesInText) {
  using V = std::vector<std::string>;
  EXPECT_EQ(people_named_in_text("anna and BO went out", kPeople), (V{"Anna", "Bo"}));
  EXPECT_EQ(people_named_in_text("Anna Berg came", kPeople), (V{"Anna Berg"}));
  EXPECT_EQ(people_named_in_text("Annabelle and Bob", kPeople), V{});
  EXPECT_EQ(people_named_in_text("ÅSA!", kPeople), V{"Åsa"});
  EXPECT_EQ(people_named_in_text("xÅsa", kPeople), V{});
}

TEST(PeopleLookups, OnePersonOfAText) {
  EXPECT_EQ(person_named_in_text("It was  Bo\n", kPeople)->name, "Bo");
  EXPECT_EQ(person_named_in_text("Anna and Bo", kPeople), std::nullopt);
  // No name: an alternative name that nearly fills the text.
  EXPECT_EQ(person_named_in_text("mormor åsa!", kPeople)->name, "Åsa");
  EXPECT_EQ(person_named_in_text("it is bosse", kPeople), std::nullopt);  // too much else
  EXPECT_EQ(person_named_in_text("bosse", kPeople)->name, "Bo");
  EXPECT_EQ(person_named_in_text("nobody", kPeople), std::nullopt);
}

TEST(PeopleLookups, FileNamesAndCoolDown) {
  EXPECT_TRUE(file_names_person("2026-03-07 Anna.jpg", kPeople, "Anna"));
  EXPECT_FALSE(file_names_person("Anna.captions.srt", kPeople, "Anna"));
  EXPECT_FALSE(file_names_person("Anna Berg.jpg", kPeople, "Anna"));

  const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  std::map<std::string, std::chrono::steady_clock::time_point> seen{{"k", t0}};
  EXPECT_TRUE(cool_down_over({}, "k", t0));
  EXPECT_TRUE(cool_down_over(seen, "other", t0));
  EXPECT_TRUE(cool_down_over(seen, "k", t0 + std::chrono::seconds(180)));
  EXPECT_FALSE(cool_down_over(seen, "k", t0 + std::chrono::seconds(179)));
}

TEST(PeopleLookups, ReviewedFolderView) {
  TempDir vault;
  auto card = [&](const std::string& name, const std::string& front) {
    write_file(vault / ("Registry/life/questions/" + name), "---\n" + front + "---\n");
  };
  card("a.md",
       "status: answered\nanswered_at: \"10:00\"\nanswer: Bo is here\nreview: "
       "Notes/2026/03/x.md\n");
  card("b.md",
       "status: answered\nanswered_at: \"09:00\"\nanswer: It was Anna Berg\nreview: "
       "Notes/2026/03/y.md\n");
  card("c.md", "status: answered\nanswered_at: \"08:00\"\nanswer: Bo\nreview: Notes/other/z.md\n");
  card("d.md", "status: open\nanswer: Mormor Åsa\nreview: Notes/2026/03/x.md\n");
  card("e.md", "status: answered\nanswered_at: \"07:00\"\nanswer: Mormor Åsa\nreview: " +
                   (vault / "Notes/2026/03/w.md").string() + "\n");
  write_file(vault / "Registry/life/questions/broken.md", "not a card");

  StoryRecord story{"March", "2026-03", std::nullopt, kPeople, {}};
  auto view = reviewed_folder_view(vault.path(), vault / "Notes/2026/03/story.md", "caller", story);
  EXPECT_EQ(view.note, "Notes/2026/03/story.md");
  EXPECT_EQ(view.text, "caller");
  EXPECT_EQ(view.title, "March");
  ASSERT_EQ(view.people.size(), 4u);
  // Anna is marked: she stands for "family" before any answer is read.
  EXPECT_EQ(view.people[0], (PersonFilmView{"Anna", "family", true, "Notes/2026/03"}));
  // 07:00 names nobody by name but Åsa by her other name; family is taken.
  EXPECT_EQ(view.people[3], (PersonFilmView{"Åsa", "family", false, "Notes/2026/03"}));
  // 09:00 names Anna Berg for "everyone"; 10:00 names Bo for "friends".
  EXPECT_EQ(view.people[1], (PersonFilmView{"Anna Berg", "everyone", true, "Notes/2026/03"}));
  EXPECT_EQ(view.people[2], (PersonFilmView{"Bo", "friends", true, "Notes/2026/03"}));
}

TEST(PeopleLookups, EarliestAnswerDecidesACircle) {
  TempDir vault;
  const std::vector<PeopleEntry> friends = {{"Bo", "", "friends", false},
                                            {"Cy", "", "friends", false}};
  write_file(vault / "Registry/life/questions/a.md",
             "---\nstatus: answered\nanswered_at: \"10:00\"\nanswer: Cy\nreview: n/x.md\n---\n");
  write_file(vault / "Registry/life/questions/b.md",
             "---\nstatus: answered\nanswered_at: \"09:00\"\nanswer: Bo\nreview: n/y.md\n---\n");
  StoryRecord story{"t", "p", std::nullopt, friends, {}};
  auto view = reviewed_folder_view(vault.path(), stdfs::path("n/s.md"), "", story);
  EXPECT_TRUE(view.people[0].stands_for_circle);
  EXPECT_FALSE(view.people[1].stands_for_circle);
  // Without a Registry folder nothing is decided by answers.
  TempDir empty;
  auto bare = reviewed_folder_view(empty.path(), stdfs::path("s.md"), "", story);
  EXPECT_EQ(bare.note, "s.md");
  EXPECT_FALSE(bare.people[0].stands_for_circle);
}

}  // namespace
}  // namespace tessaly::cards
