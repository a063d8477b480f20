// The consent card on a real vault: raising it, the person's answers, the
// acceptance record, retiring it, and what a failed write leaves.
#include "core-lib/src/services/consent_card/consent_card.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "core/src/clock.h"
#include "core/src/log.h"
#include "core/src/serial/rfc3339.h"
#include "decisions/src/cards/question_card.h"
#include "decisions/src/frontmatter/fields.h"
#include "platform/src/fault_injection.h"
#include "test_support.h"

namespace tessaly::services::consent_card {
namespace {

namespace stdfs = std::filesystem;
using decisions::frontmatter::frontmatter_field;
using decisions::frontmatter::set_frontmatter_fields;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

constexpr char kTerms[] =
    "By continuing you accept the terms of Tallowin (https://tallowin.app/terms) and the terms of "
    "your AI provider, Anthropic (https://www.anthropic.com/legal/consumer-terms).";
constexpr char kBody[] =
    "Tallowin uses an AI that works as you: it reads your files, uses a browser signed in as you "
    "and runs commands on this PC. AI makes mistakes. Everything it does on your behalf, every "
    "action it takes, is your responsibility, whether or not you checked it first. Tallowin comes "
    "with no warranty and is not financial, tax, legal or other professional advice.";
constexpr char kDeclined[] =
    "You didn't accept, so Tallowin won't do any work on your PC. That's up to you: nothing else "
    "happens, and you can accept here or on your PC whenever you want.";

std::string card_text(const std::string& asked_at, bool declined) {
  const std::string note =
      (declined ? std::string(kDeclined) + "\n\n" : "") + kBody + "\n\n" + kTerms;
  const std::string quoted_note = decisions::frontmatter::yaml_quote(note);
  return "---\n"
         "entity_type: question\n"
         "slug: may-i-work-as-you\n"
         "question: \"Before I start working on your PC as you\"\n"
         "status: open\n"
         "asked_by: app:consent\n"
         "asked_at: " +
         asked_at +
         "\n"
         "urgency: high\n"
         "kind: consent\n"
         "note: " +
         quoted_note +
         "\n"
         "suggested_actions: \"I accept — run | I don't accept\"\n"
         "accept_answer: \"I accept — run\"\n"
         "decline_answer: \"I don't accept\"\n" +
         (declined ? "declined_at: \"" + asked_at + "\"\n" : "") +
         "wording: 4\n"
         "---\n"
         "# Question\n"
         "\n"
         "Before I start working on your PC as you\n"
         "\n" +
         note + "\n";
}

class ConsentCard : public ::testing::Test {
 protected:
  ConsentCard() : clock_(*serial::parse_rfc3339("2026-12-16T10:00:00Z")), scoped_(clock_) {
    stdfs::create_directories(vault_ / ".tallowin");
    config_.tessaly_path = vault_.string();
    config_.active_identity_id = "me";
  }

  stdfs::path card() const { return vault_ / "Registry/me/questions/may-i-work-as-you.md"; }
  stdfs::path record() const { return vault_ / ".tallowin/browser-handover.json"; }
  void answer(const std::string& status, const std::string& answer) {
    write_file(card(),
               *set_frontmatter_fields(read_file(card()),
                                       {{"status", status}, {"answer", "\"" + answer + "\""}}));
    changed_at(clock_.now());
  }
  // The card's modification time, on the test's clock.
  void changed_at(std::chrono::system_clock::time_point t) {
    stdfs::last_write_time(card(), std::chrono::file_clock::from_sys(t));
  }

  TempDir dir_;
  stdfs::path vault_ = dir_ / "vault";
  AppConfig config_;
  ManualClock clock_;
  ScopedClock scoped_;
  platform::faults::ClearOnExit clear_;
};

TEST_F(ConsentCard, RaisedOnceWithTheExactText) {
  raise_consent_card(vault_, &config_, false);
  EXPECT_EQ(read_file(card()), card_text("2026-12-16T10:00:00Z", false));
  auto read = decisions::cards::read_question_card(read_file(card()));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->slug, "may-i-work-as-you");
  EXPECT_EQ(read->kind, "consent");
  EXPECT_EQ(read->suggested_actions,
            (std::vector<std::string>{"I accept — run", "I don't accept"}));

  clock_.advance(std::chrono::hours(1));
  raise_consent_card(vault_, &config_, false);
  EXPECT_EQ(read_file(card()), card_text("2026-12-16T10:00:00Z", false));
}

TEST_F(ConsentCard, NotRaisedForAnotherVaultOrWithoutIdentity) {
  log::Capture capture;
  const stdfs::path other = dir_ / "other";
  stdfs::create_directories(other);
  raise_consent_card(other, &config_, false);
  ASSERT_EQ(capture.find(spdlog::level::warn, "Consent card: not raised").size(), 1u);
  const auto line = capture.find(spdlog::level::warn, "Consent card: not raised")[0].message;
  EXPECT_NE(line.find(other.string()), std::string::npos);
  EXPECT_NE(line.find(vault_.string()), std::string::npos);
  raise_consent_card(dir_ / "missing", &config_, false);
  raise_consent_card(vault_, nullptr, false);

  config_.active_identity_id = "  ";
  raise_consent_card(vault_, &config_, false);
  config_.active_identity_id = "../../escape";
  raise_consent_card(vault_, &config_, false);
  EXPECT_FALSE(stdfs::exists(vault_ / "Registry"));
  EXPECT_FALSE(stdfs::exists(dir_ / "questions"));
  EXPECT_EQ(capture.find(spdlog::level::warn, "Consent card: not raised").size(), 3u);
}

TEST_F(ConsentCard, OnlyIfStale) {
  raise_consent_card(vault_, &config_, false);
  answer("answered", "I don't accept x");
  const std::string answered = read_file(card());
  raise_consent_card(vault_, &config_, true);
  EXPECT_EQ(read_file(card()), answered);
  raise_consent_card(vault_, &config_, false);
  EXPECT_EQ(read_file(card()), card_text("2026-12-16T10:00:00Z", false));

  // A day later, or changed at a time still to come, the card is stale.
  answer("answered", "x");
  changed_at(clock_.now() + std::chrono::hours(2));
  raise_consent_card(vault_, &config_, true);
  EXPECT_EQ(read_file(card()), card_text("2026-12-16T10:00:00Z", false));
  answer("answered", "x");
  clock_.advance(std::chrono::hours(25));
  raise_consent_card(vault_, &config_, true);
  EXPECT_EQ(read_file(card()), card_text("2026-12-17T11:00:00Z", false));
}

TEST_F(ConsentCard, AcceptanceIsRecordedOnce) {
  raise_consent_card(vault_, &config_, false);
  answer("answered", "  I accept — run ");
  clock_.advance(std::chrono::minutes(5));
  EXPECT_TRUE(take_consent_answer(card(), vault_, &config_));
  EXPECT_EQ(read_file(record()),
            "{\n"
            "  \"acceptedAt\": \"2026-12-16T10:05:00Z\",\n"
            "  \"wording\": 4,\n"
            "  \"product\": \"Tallowin\",\n"
            "  \"atTrigger\": \"may-i-work-as-you\",\n"
            "  \"atQuestion\": \"may-i-work-as-you\",\n"
            "  \"atQuestionText\": \"Before I start working on your PC as you\",\n"
            "  \"declined\": []\n"
            "}");
  const std::string recorded = read_file(card());
  EXPECT_NE(recorded.find("\nconsent_recorded: 2026-12-16T10:05:00Z\n---\n"), std::string::npos);
  EXPECT_TRUE(read_browser_handover(vault_));
  // Never acted on again, whatever its status.
  write_file(card(), *set_frontmatter_fields(recorded, {{"status", "dismissed"}}));
  EXPECT_FALSE(take_consent_answer(card(), vault_, &config_));

  // Once recorded, an open card is retired with quoted stamps.
  clock_.advance(std::chrono::minutes(5));
  raise_consent_card(vault_, &config_, false);
  retire_consent_card(vault_, &config_);
  const std::string retired = read_file(card());
  EXPECT_EQ(frontmatter_field(retired, "status"), "dismissed");
  EXPECT_EQ(frontmatter_field(retired, "dismissed_by"), "app");
  EXPECT_NE(retired.find("\ndismissed_at: \"2026-12-16T10:10:00Z\"\n"), std::string::npos);
  EXPECT_NE(retired.find("\nconsent_recorded: \"2026-12-16T10:10:00Z\"\n"), std::string::npos);
}

// Raising "unless accepted" and retiring both hang on the acceptance record;
// the provider named follows the configured agent engine.
TEST_F(ConsentCard, AcceptanceRecordDecidesRaisingAndRetiring) {
  raise_consent_card_unless_accepted(vault_, &config_);
  EXPECT_EQ(read_file(card()), card_text("2026-12-16T10:00:00Z", false));
  retire_consent_card(vault_, &config_);  // nothing recorded: the card stays open
  EXPECT_EQ(read_file(card()), card_text("2026-12-16T10:00:00Z", false));

  stdfs::remove(card());
  write_file(record(), "{\"acceptedAt\": \"2026-12-01T09:00:00Z\", \"wording\": 4}");
  ASSERT_TRUE(read_browser_handover(vault_));
  raise_consent_card_unless_accepted(vault_, &config_);
  EXPECT_FALSE(stdfs::exists(card()));

  config_.agent_harness = models::config::AgentHarnessKind::Codex;
  raise_consent_card(vault_, &config_, false);
  const std::string codex = read_file(card());
  EXPECT_NE(codex.find("your AI provider, OpenAI ("), std::string::npos) << codex;
  EXPECT_EQ(codex.find("Anthropic"), std::string::npos) << codex;
}

TEST_F(ConsentCard, RecordThatCannotBeWrittenLeavesTheCard) {
  raise_consent_card(vault_, &config_, false);
  answer("answered", "I accept — run");
  const std::string answered = read_file(card());
  platform::faults::fail_next("write", ENOSPC);
  log::Capture capture;
  EXPECT_FALSE(take_consent_answer(card(), vault_, &config_));
  EXPECT_EQ(read_file(card()), answered);
  EXPECT_FALSE(stdfs::exists(record()));
  EXPECT_EQ(capture.find(spdlog::level::warn, "the record could not be written").size(), 1u);
  EXPECT_TRUE(take_consent_answer(card(), vault_, &config_));
}

TEST_F(ConsentCard, RefusalAsksAgainAndAFailedRewriteLosesNothing) {
  raise_consent_card(vault_, &config_, false);
  answer("answered", "I don't accept");
  const std::string answered = read_file(card());
  clock_.advance(std::chrono::minutes(1));

  platform::faults::fail_next("write", ENOSPC);
  EXPECT_FALSE(take_consent_answer(card(), vault_, &config_));
  EXPECT_EQ(read_file(card()), answered);

  EXPECT_FALSE(take_consent_answer(card(), vault_, &config_));
  EXPECT_EQ(read_file(card()), card_text("2026-12-16T10:01:00Z", true));
  EXPECT_FALSE(stdfs::exists(record()));

  // An answer in other letters, or a dismissal, declines without reopening.
  for (const auto& [status, text] :
       {std::pair{"answered", "I DON'T ACCEPT"}, std::pair{"dismissed", ""}}) {
    answer(status, text);
    const std::string before = read_file(card());
    EXPECT_FALSE(take_consent_answer(card(), vault_, &config_));
    EXPECT_EQ(read_file(card()), before);
  }
}

}  // namespace
}  // namespace tessaly::services::consent_card
