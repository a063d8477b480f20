// Pruning the held rounds: the questions watcher keeps or drops each held
// round with the give-up rule (decisions/src/cards/held_round.h) and says
// when it gives one up.
#pragma once

#include "decisions/src/cards/held_round.h"

namespace tessaly::cards {

// Whether to keep the held round; a round given up is logged at warning level.
bool keep_held_round(const decisions::cards::HeldRoundFacts& round);

}  // namespace tessaly::cards
