#include "decisions/src/cards/held_round.h"

namespace tessaly::decisions::cards {
namespace {

std::string shown(const std::optional<std::string>& value) {
  return value ? "\"" + *value + "\"" : "none";
}

}  // namespace

std::optional<std::string> held_round_given_up(const HeldRoundFacts& round) {
  if (round.reason == "captions" || round.reason == "signed_out") return std::nullopt;
  if (round.attempts < kHeldRoundTries) return std::nullopt;
  return "held round " + round.cadence + " " + shown(round.period) + " " + shown(round.map) + " (" +
         round.reason + ") gave up after " + std::to_string(round.attempts) + " tries";
}

}  // namespace tessaly::decisions::cards
