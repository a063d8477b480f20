#include "core-lib/src/cards/held_rounds.h"

#include "core/src/log.h"

namespace tessaly::cards {

bool keep_held_round(const decisions::cards::HeldRoundFacts& round) {
  const auto given_up = decisions::cards::held_round_given_up(round);
  if (!given_up) return true;
  log::get("tessaly::cards")->warn("{}", *given_up);
  return false;
}

}  // namespace tessaly::cards
