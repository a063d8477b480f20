// Stuck-note cards in a real vault: the exact card, the slug recorded on the
// queued note, a second card of the same slug, names of studios and maps,
// and what a failed write leaves.
#include "core-lib/src/cards/stuck_note_card.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "core-lib/src/notes/queued_notes.h"
#include "core/src/clock.h"
#include "core/src/log.h"
#include "decisions/src/cards/question_card.h"
#include "decisions/src/cards/question_writer.h"
#include "decisions/src/frontmatter/fields.h"
#include "platform/src/fault_injection.h"
#include "test_support.h"

namespace tessaly::cards {
namespace {

namespace stdfs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

constexpr char kRest[] =
    "\n\nWhy: the app could not start the session that would read it. It said: tmux exited 1\n\n"
    "The app keeps trying quietly, and closes this card once the note arrives. Keep trying leaves "
    "it to do that; Drop the note takes the note out of the queue.";

class StuckNoteCard : public ::testing::Test {
 protected:
  StuckNoteCard() : clock_(*serial::parse_rfc3339("2026-12-16T10:00:00Z")), scoped_(clock_) {
    stdfs::create_directories(dir_ / "vault/.tallowin");
    write_file(dir_ / "vault/Notes/tallowin/maps/web-shop/map.md",
               "---\nname: \" Web Shop \"\n---\n");
    write_file(dir_ / "vault/Notes/tallowin/maps/blank/map.md", "---\nname: \"  \"\n---\n");
    context_.vault = dir_ / "vault";
    context_.questions = dir_ / "vault/Registry/me/questions";
    context_.queue = dir_ / "cache/queued-notes.json";
    context_.list_studios = [](const stdfs::path&) {
      return std::vector<StudioName>{{"growth", "Growth Studio"}};
    };
    context_.local_time = [](serial::TimePoint t) { return serial::format_rfc3339_utc(t); };
  }

  notes::QueuedNote queue(const std::string& json) {
    queued_.push_back({json});
    notes::write_queued_notes(context_.queue, queued_);
    return queued_.back();
  }
  std::string card(const std::string& slug) {
    return read_file(context_.questions / (slug + ".md"));
  }

  TempDir dir_;
  ManualClock clock_;
  ScopedClock scoped_;
  StuckNoteContext context_;
  std::vector<notes::QueuedNote> queued_;
};

TEST_F(StuckNoteCard, MapNoteCardIsExactAndRecordedOnTheNote) {
  const auto note =
      queue(R"({"id":"n1","cadence":"growth","period":"2026-12","map":"web-shop","note":"Ship it",)"
            R"("queued_at":"2026-12-15T08:30:00Z","attempts":3,"last_error":"tmux exited 1"})");
  const auto slug = raise_stuck_note_card(context_, note);
  ASSERT_EQ(slug, "20261216-a-note-to-web-shop-could");
  const std::string note_text =
      "A note for Web Shop has waited since 2026-12-15T08:30:00+00:00 and could not reach it (3 "
      "tries). It says:\n\nShip it" +
      std::string(kRest);
  EXPECT_EQ(card(*slug),
            "---\n"
            "entity_type: question\n"
            "slug: 20261216-a-note-to-web-shop-could\n"
            "question: \"A note to Web Shop could not be delivered\"\n"
            "status: open\n"
            "asked_by: app\n"
            "asked_at: 2026-12-16T10:00:00Z\n"
            "period: 2026-12\n"
            "books: web-shop\n"
            "kind: judgment\n"
            "suggested_actions: \"Keep trying | Drop the note\"\n"
            "urgency: medium\n"
            "note: " +
                decisions::cards::escape_quoted(note_text) +
                "\n"
                "queued_note: \"n1\"\n"
                "---\n"
                "\n"
                "# Question\n"
                "\n"
                "A note to Web Shop could not be delivered\n");
  auto read = decisions::cards::read_question_card(card(*slug));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->note, note_text);
  EXPECT_EQ(read->suggested_actions, (std::vector<std::string>{"Keep trying", "Drop the note"}));
  EXPECT_NE(notes::queued_notes_snapshot(context_.queue)[0].json.find(
                "\"stuck_card\":\"20261216-a-note-to-web-shop-could\""),
            std::string::npos);

  // A second note stuck the same day for the same map gets a card of its own.
  const std::string first = card(*slug);
  const auto second = raise_stuck_note_card(
      context_, queue(R"({"id":"n2","cadence":"growth","map":"web-shop","note":"Other",)"
                      R"("queued_at":"x","attempts":1})"));
  EXPECT_EQ(second, "20261216-a-note-to-web-shop-could-2");
  EXPECT_EQ(card(*slug), first);
  EXPECT_NE(card(*second).find("has waited since x and"), std::string::npos);
  EXPECT_EQ(decisions::cards::read_question_card(card(*second))->slug, *second);
}

TEST_F(StuckNoteCard, StudioNotesAndMapNames) {
  struct Row {
    std::string json, target;
    std::vector<std::pair<std::string, std::string>> fields;
  } rows[] = {
      {R"({"id":"s1","cadence":"studio","map":"growth","about":"web-shop","note":"(About map `web-shop`.) Hi","queued_at":"t","attempts":1})",
       "Growth Studio",
       {{"studio", "growth"}, {"books", "web-shop"}, {"queued_note", "s1"}}},
      {R"({"id":"s2","cadence":"studio","map":"gone","about":"nowhere","note":"Hi","queued_at":"t","attempts":1})",
       "gone",
       {{"studio", "gone"}, {"books", "nowhere"}}},
      {R"({"id":"m1","cadence":"growth","map":"blank","note":"Hi","queued_at":"t","attempts":1})",
       "blank",
       {{"books", "blank"}}},
      {R"({"id":"m2","cadence":"daily","note":"Hi","queued_at":"t","attempts":1})", "daily", {}},
      // A studio slug from the queue that would add a key stays one value.
      {R"({"id":"s3","cadence":"studio","map":"x\nstatus: answered","note":"Hi","queued_at":"t","attempts":1})",
       "x\nstatus: answered",
       {{"studio", "x\nstatus: answered"}, {"status", "open"}}},
  };
  for (const auto& row : rows) {
    const auto slug = raise_stuck_note_card(context_, queue(row.json));
    ASSERT_TRUE(slug) << row.json;
    const std::string text = card(*slug);
    EXPECT_EQ(decisions::cards::read_question_card(text)->question,
              "A note to " + row.target + " could not be delivered");
    for (const auto& [key, value] : row.fields) {
      EXPECT_EQ(decisions::frontmatter::frontmatter_field(text, key), value) << text;
    }
    EXPECT_EQ(text.find("(About map"), std::string::npos);
  }
  EXPECT_NE(card("20261216-a-note-to-growth-studio-could").find("(about Web Shop)"),
            std::string::npos);
  // A map without a name of its own is not named by its slug either.
  EXPECT_EQ(card("20261216-a-note-to-gone-could-not").find("(about"), std::string::npos);
  EXPECT_EQ(map_display_name(context_.vault, "web-shop"), "Web Shop");
  EXPECT_FALSE(map_display_name(context_.vault, "../web-shop"));
  EXPECT_FALSE(map_display_name(context_.vault, "missing"));
}

TEST_F(StuckNoteCard, FailedWriteLeavesNothing) {
  const auto note = queue(
      R"({"id":"n1","cadence":"growth","map":"web-shop","note":"Hi","queued_at":"t","attempts":1})");
  const auto first = raise_stuck_note_card(context_, note);
  ASSERT_TRUE(first);
  const std::string before = card(*first);
  const auto second = queue(
      R"({"id":"n2","cadence":"growth","map":"web-shop","note":"Hi","queued_at":"t","attempts":1})");
  const std::string queue_before = read_file(context_.queue);
  platform::faults::ClearOnExit clear;
  platform::faults::fail_next("write", ENOSPC);
  log::Capture capture;
  EXPECT_FALSE(raise_stuck_note_card(context_, second));
  EXPECT_EQ(capture.find(spdlog::level::warn, "stuck note: could not write").size(), 1u);
  EXPECT_EQ(card(*first), before);
  std::vector<std::string> names;
  for (const auto& e : stdfs::directory_iterator(context_.questions))
    names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{*first + ".md"});
  EXPECT_EQ(read_file(context_.queue), queue_before);
}

}  // namespace
}  // namespace tessaly::cards
