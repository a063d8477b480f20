// Which held rounds are given up, and the one warning line for each.
#include "core-lib/src/cards/held_rounds.h"

#include <gtest/gtest.h>

#include "core/src/log.h"

namespace tessaly::cards {
namespace {

using decisions::cards::HeldRoundFacts;

TEST(HeldRounds, GiveUpAfterFourTriesExceptCaptionsAndSignedOut) {
  struct Row {
    HeldRoundFacts round;
    bool keep;
  } rows[] = {
      {{"daily", std::nullopt, std::nullopt, "captions", 10}, true},
      {{"daily", std::nullopt, std::nullopt, "signed_out", 40}, true},
      {{"daily", std::nullopt, std::nullopt, "stalled", 3}, true},
      {{"daily", std::nullopt, std::nullopt, "stalled", 4}, false},
      {{"daily", std::nullopt, std::nullopt, "Captions", 4}, false},
      {{"growth", "2026-12", "web-shop", "no_answer", 7}, false},
  };
  for (const auto& row : rows) {
    log::Capture capture;
    EXPECT_EQ(keep_held_round(row.round), row.keep) << row.round.reason << row.round.attempts;
    EXPECT_EQ(capture.find(spdlog::level::warn, "gave up after").size(), row.keep ? 0u : 1u);
  }
  log::Capture capture;
  keep_held_round({"growth", "2026-12", std::nullopt, "no_answer", 7});
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].message,
            "held round growth \"2026-12\" none (no_answer) gave up after 7 tries");
}

}  // namespace
}  // namespace tessaly::cards
